/*
 * Parses JPEG marker segments from the input into records and turns the collected DHT and DQT
 * segments into four slots per table kind. Each read() takes the length field first, checks the
 * values that later code depends on, and returns false on a short or invalid segment, possibly
 * leaving its record partly filled. The table arrays keep a segment only once it has been read
 * whole. Slots are derived on the first request that finds a segment and are then kept, so every
 * segment must be read before the first call to dc(), ac() or tables().
 */
#include "raster/jpeg/RstReadJPEGMarkers.h"

#include <exception>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr int32_t kBadQTableId = -4;

// A negative result from get() means that no byte was there; value is then left as it was.
bool read_u8(RstJPEGDataInput& in, uint8_t& value) {
  const int c = in.get();
  if (c < 0) return false;
  value = static_cast<uint8_t>(c);
  return true;
}

// A count of zero succeeds without touching out, which may be the null data() of an empty vector.
bool read_bytes(RstJPEGDataInput& in, uint8_t* out, int64_t n) {
  return n <= 0 || in.read(out, n) == n;
}

// Symbols a Huffman table class holds: DC differences 0 to 15 (T.81 F.1.2.1),
// AC run/size bytes 0 to 255.
int symbol_range(uint8_t class_and_id) { return (class_and_id >> 4) != 0 ? 256 : 16; }

}  // namespace

bool RstReadJPEGMarkerFrameHeader::read(RstJPEGDataInput& in, uint32_t sof_marker) {
  marker = sof_marker;
  if (!in.read_u16(length) || !read_u8(in, precision) || !in.read_u16(height) ||
      !in.read_u16(width) || !read_u8(in, component_count)) {
    return false;
  }
  if ((precision != 8 && precision != 12) || component_count < 1 || component_count > 4) {
    return false;
  }
  try {
    // Replaces the components of an earlier frame header. The count was checked above, so at most
    // four are made.
    components.assign(component_count, FrameComponent());
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerFrameHeader::read()");
    return false;
  }
  for (FrameComponent& c : components) {
    uint8_t b[3];
    if (!read_bytes(in, b, 3)) return false;
    c.id = b[0];
    c.sampling_factors = b[1];
    c.qtable = b[2];
  }
  return true;
}

bool RstReadJPEGMarkerScanHeader::read(RstJPEGDataInput& in) {
  if (!in.read_u16(length) || !read_u8(in, component_count)) return false;
  // Checked before the resize and the loop, so a wrong count neither allocates nor consumes
  // component bytes.
  if (component_count > 4) return false;
  try {
    components.clear();
    components.resize(component_count);
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerScanHeader::read()");
    return false;
  }
  for (ScanComponent& c : components) {
    uint8_t b[2];
    if (!read_bytes(in, b, 2)) return false;
    c.selector = b[0];
    c.tables = b[1];
    // The two nibbles are table ids that must fit the four slots: 0x13 selects 1 and 3 and passes,
    // 0x40 selects 4 and fails.
    if ((b[1] >> 4) >= 4 || (b[1] & 15) >= 4) return false;
  }
  if (!read_u8(in, spectral_start) || !read_u8(in, spectral_end) || !read_u8(in, approximation)) {
    return false;
  }
  // A band of 0 to 0 passes, as progressive scans need, while 5 to 4 and 0 to 64 fail. An
  // approximation byte of 0xE0 fails with a high nibble of 14.
  return spectral_start <= 63 && spectral_start <= spectral_end && spectral_end <= 63 &&
         (approximation >> 4) <= 13;
}

int64_t RstReadJPEGMarkerHuffmanTable::read_table(RstJPEGDataInput& in, HuffmanTableData& table) {
  // Remembered so that each failure below can put the input back where the table began.
  const int64_t at = in.tell();
  try {
    int64_t total = 0;
    bool ok = read_u8(in, table.class_and_id);
    if (ok) {
      table.bits.assign(16, 0);
      ok = read_bytes(in, table.bits.data(), 16);
    }
    if (ok) {
      table.values.assign(16, {});
      for (size_t i = 0; i < 16 && ok; ++i) {
        // values[i] takes the symbols of the codes that are i + 1 bits long; a count of 0 leaves
        // an empty list and reads nothing.
        table.values[i].resize(table.bits[i]);
        ok = read_bytes(in, table.values[i].data(), table.bits[i]);
        total += table.bits[i];
      }
    }
    // One byte of class and id, 16 counts, then the symbols: a table with a single code takes 18
    // bytes.
    if (ok) return 17 + total;
  } catch (const std::bad_alloc&) {
    in.seek(at);
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerHuffmanTable::read()");
    return 0;
  }
  in.seek(at);
  return 0;
}

bool RstReadJPEGMarkerHuffmanTable::read(RstJPEGDataInput& in) {
  if (!in.read_u16(length) || length < 2) return false;
  // The length field counts its own two bytes, so a length of 2 is a valid segment without tables.
  const int64_t body = length - 2;
  int64_t used = 0;
  // A successful table takes at least 17 bytes, so the loop always advances.
  while (used < body) {
    HuffmanTableData table;
    const int64_t n = read_table(in, table);
    if (n == 0) return false;
    try {
      tables.push_back(std::move(table));
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerHuffmanTableArray::read()");
      return false;
    }
    used += n;
  }
  // The last table may run past the segment's end. With a body of 19 and a first table of 18
  // bytes, a second one brings used to 35 or more, and the segment fails.
  return used == body;
}

RstReadJPEGMarkerHuffmanTableArray::~RstReadJPEGMarkerHuffmanTableArray() {
  segments_.clear();
  ac_.reset();
  dc_.reset();
}

bool RstReadJPEGMarkerHuffmanTableArray::read(RstJPEGDataInput& in) {
  std::unique_ptr<RstReadJPEGMarkerHuffmanTable> segment(new (std::nothrow)
                                                             RstReadJPEGMarkerHuffmanTable);
  if (!segment) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerHuffmanTableArray::read()");
    return false;
  }
  segment->marker = 0xFFC4;
  if (!segment->read(in)) return false;
  try {
    segments_.push_back(std::move(segment));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerHuffmanTableArray::read()");
    return false;
  }
  return true;
}

// Walks the code lengths as a canonical code is assigned. With two codes of length 1 and one of
// length 2, code is 2 of 2 after the first length, doubles to 4, then reaches 5 of 4 and the table
// is refused. The limit check runs before each shift, so code never exceeds 131072 and cannot
// overflow.
bool RstReadJPEGMarkerHuffmanTableArray::is_usable(
    const RstJPEGMarkerHuffmanTable::HuffmanTableData& table) {
  if (table.bits.size() != 16 || table.values.size() != 16) return false;
  const int range = symbol_range(table.class_and_id);
  int total = 0;
  uint32_t code = 0;
  for (size_t l = 0; l < 16; ++l) {
    if (table.values[l].size() != table.bits[l]) return false;
    for (uint8_t v : table.values[l]) {
      if (v >= range) return false;
    }
    total += table.bits[l];
    code += table.bits[l];
    // Canonical codes (T.81 C.2): the codes of length l + 1 must fit in
    // l + 1 bits.
    if (code > (uint32_t{1} << (l + 1))) return false;
    code <<= 1;
  }
  return total <= range;
}

void RstReadJPEGMarkerHuffmanTableArray::make_huffman_tables() {
  // Later segments do not change slots that are already derived.
  if (dc_ || ac_ || segments_.empty()) return;
  CountedPointer<RstHuffmanTableArray> dc = make_counted<RstHuffmanTableArray>(4);
  CountedPointer<RstHuffmanTableArray> ac = make_counted<RstHuffmanTableArray>(4);
  // The arrays are still local here, so a failure leaves both members null and the next request
  // tries again.
  if (!dc || !ac || dc->size() != 4 || ac->size() != 4) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerHuffmanTableArray::make_huffman_tables()");
    return;
  }
  for (const auto& segment : segments_) {
    for (const RstJPEGMarkerHuffmanTable::HuffmanTableData& t : segment->tables) {
      const unsigned id = t.class_and_id & 15;
      if (id >= 4) continue;
      CountedPointer<RstHuffmanTable>& slot = (t.class_and_id >> 4) != 0 ? (*ac)[id] : (*dc)[id];
      // Emptied first, so that an unusable later table also removes an earlier good one with the
      // same class and id.
      slot.reset();
      if (is_usable(t)) slot.reset(t.huffman_table());
    }
  }
  dc_ = std::move(dc);
  ac_ = std::move(ac);
}

// Null until a DHT segment was read. After that both arrays exist, even if one class has only
// empty slots, so a caller must still test the slot it needs.
const CountedPointer<RstHuffmanTableArray>& RstReadJPEGMarkerHuffmanTableArray::dc() {
  make_huffman_tables();
  return dc_;
}

const CountedPointer<RstHuffmanTableArray>& RstReadJPEGMarkerHuffmanTableArray::ac() {
  make_huffman_tables();
  return ac_;
}

int64_t RstReadJPEGMarkerQuantizationTable::ReadQTableData::read(RstJPEGDataInput& in,
                                                                 QTableData& table) {
  const int64_t at = in.tell();
  try {
    if (!read_u8(in, table.precision_and_id)) {
      in.seek(at);
      return 0;
    }
    const unsigned precision = table.precision_and_id >> 4;
    if (precision == 0) {
      // Just one of the two value vectors is filled, and the other is cleared to match the
      // precision nibble.
      table.values16.clear();
      table.values8.assign(64, 0);
      if (read_bytes(in, table.values8.data(), 64)) return 65;
    } else if (precision == 1) {
      table.values8.clear();
      table.values16.assign(64, 0);
      bool ok = true;
      for (uint16_t& v : table.values16) {
        if (!(ok = in.read_u16(v))) break;
      }
      // One byte of precision and id plus 64 two-byte values. A precision above 1 matches neither
      // branch and ends at the seek below, as a failure.
      if (ok) return 129;
    }
  } catch (const std::bad_alloc&) {
    in.seek(at);
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerQuantizationTable::ReadQTableData::read()");
    return 0;
  }
  in.seek(at);
  return 0;
}

bool RstReadJPEGMarkerQuantizationTable::read(RstJPEGDataInput& in) {
  if (!in.read_u16(length) || length < 2) return false;
  // A length of 67 holds one 8-bit table (2 + 65), and 132 holds two.
  const int64_t body = length - 2;
  int64_t used = 0;
  while (used < body) {
    QTableData table;
    const int64_t n = ReadQTableData::read(in, table);
    if (n == 0) return false;
    try {
      tables.push_back(std::move(table));
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerQuantizationTable::read()");
      return false;
    }
    used += n;
  }
  return used == body;
}

bool RstReadJPEGMarkerQuantizationTableArray::read(RstJPEGDataInput& in) {
  std::unique_ptr<RstReadJPEGMarkerQuantizationTable> segment(
      new (std::nothrow) RstReadJPEGMarkerQuantizationTable);
  if (!segment) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerQuantizationTableArray::read()");
    return false;
  }
  segment->marker = 0xFFDB;
  // A segment that fails is destroyed here with all its tables, including those that were read
  // before the failure.
  if (!segment->read(in)) return false;
  try {
    segments_.push_back(std::move(segment));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerQuantizationTableArray::read()");
    return false;
  }
  return true;
}

const CountedPointer<RstJPEGQTableArray>& RstReadJPEGMarkerQuantizationTableArray::tables() {
  if (tables_ || segments_.empty()) return tables_;
  CountedPointer<RstJPEGQTableArray> made = make_counted<RstJPEGQTableArray>(4);
  if (!made || made->size() != 4) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerQuantizationTableArray::tables()");
    return tables_;
  }
  // Stored before it is filled, through made, which refers to the same array. Later calls return
  // at the top, so a bad id is reported only once.
  tables_ = made;
  for (const auto& segment : segments_) {
    for (const RstJPEGMarkerQuantizationTable::QTableData& t : segment->tables) {
      const unsigned id = t.precision_and_id & 15;
      if (id >= 4) {
        rst_report(kBadQTableId, "RstReadJPEGMarkerQuantizationTableArray::tables()");
        continue;
      }
      (*made)[id].reset(t.quantization_table());
    }
  }
  return tables_;
}

bool RstReadJPEGMarkerRestartInterval::read(RstJPEGDataInput& in) {
  return in.read_u16(length) && in.read_u16(restart_interval);
}

bool RstReadJPEGMarkerApplicationArray::read(RstJPEGDataInput& in, uint32_t app_marker) {
  std::unique_ptr<RstJPEGMarkerApplication> segment(new (std::nothrow) RstJPEGMarkerApplication);
  if (!segment) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerApplicationArray::read()");
    return false;
  }
  segment->marker = app_marker;
  // A length below 2 would make the data size negative. A length of 2 gives a segment with empty
  // data.
  if (!in.read_u16(segment->length) || segment->length < 2) return false;
  try {
    segment->data.resize(segment->length - 2u);
    if (!read_bytes(in, segment->data.data(), segment->length - 2)) return false;
    // Appended only after its data was read completely, so the array never holds a truncated
    // segment.
    push_back(std::move(segment));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerApplicationArray::read()");
    return false;
  }
  return true;
}

bool RstReadJPEGMarkerComment::read(RstJPEGDataInput& in) {
  if (!in.read_u16(length) || length < 2) return false;
  try {
    // The text takes the new size and every byte is then overwritten, so nothing of an earlier
    // comment remains after a successful read.
    text.resize(length - 2u);
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGMarkerComment::read()");
    return false;
  }
  return read_bytes(in, text.data(), length - 2);
}
