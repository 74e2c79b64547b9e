/*
 * Walks the marker segments of a JPEG stream while the header object is constructed and hands each
 * one to the member that parses it, stopping at SOS, at EOI or at the first segment that fails.
 * The outcome stays in status_word, with the scanner's own word behind it, so status() has to be
 * consulted before the parsed fields are relied on. The link header and the coding option are
 * derived later from those fields, and check_header() turns the status into keeping or deleting
 * the object.
 */
#include "raster/jpeg/RstReadJPEGHeader.h"

#include <new>

#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Of the sixteen codes C0 to CF, C4 (DHT), C8 (JPG) and CC (DAC) are not frame headers.
bool is_frame_marker(uint32_t m) {
  return m >= 0xFFC0 && m <= 0xFFCF && m != 0xFFC4 && m != 0xFFC8 && m != 0xFFCC;
}

}  // namespace

RstReadJPEGHeader::RstReadJPEGHeader(InputStorage& storage, bool strict) {
  read_markers(storage, strict);
}

RstReadJPEGHeader::~RstReadJPEGHeader() = default;

void RstReadJPEGHeader::read_markers(InputStorage& storage, bool strict) {
  const int64_t start = storage.tell();
  RstJPEGDataInput in(&storage, 0);
  // Loose reading skips this check, so a leading SOI is then met by the marker loop.
  if (strict && scanner.first_marker(in) != 0xFFD8) {
    status_word = kNotThisFormat;
    return;
  }
  bool ok = true;
  uint32_t m = 0;
  do {
    m = scanner.next_marker(in);
    if (is_frame_marker(m)) {
      ok = frame_header.read(in, m);
    } else if (m == 0xFFC4) {
      ok = huffman_tables.read(in);
    } else if (m == 0xFFD8) {
      // A repeated SOI changes nothing.
    } else if (m == 0xFFD9) {
      // A tables-only stream ends here; its tables stay for the caller.
      return;
    } else if (m == 0xFFDA) {
      ok = scan_header.read(in);
    } else if (m == 0xFFDB) {
      ok = quantization_tables.read(in);
    } else if (m == 0xFFDD) {
      ok = restart_interval.read(in);
    } else if (m >= 0xFFE0 && m <= 0xFFEF) {
      ok = applications.read(in, m);
    } else if (m >= 0xFFF0 && m <= 0xFFFD) {
      // JPG0 to JPG13: the next search passes over the segment's bytes.
      status_word = kReservedMarker;
    } else if (m == 0xFFFE) {
      ok = comment.read(in);
    } else {
      // JPG, DAC, RSTn, DNL, DHP, EXP, or no marker found.
      ok = false;
    }
  } while (ok && m != 0xFFDA);
  // Asking for the tables here derives their slots, so a bad quantisation id is reported during
  // construction. Damage overwrites an earlier kReservedMarker.
  if (strict) {
    const bool tables = quantization_tables.tables() && huffman_tables.dc() && huffman_tables.ac();
    if (!tables || !ok) status_word = kDamaged;
  } else if (!ok) {
    status_word = kDamaged;
  }
  storage.seek(start);
}

int32_t* RstReadJPEGHeader::status() {
  return status_word == kAccepted ? scanner.status_word() : &status_word;
}

const RstHeader& RstReadJPEGHeader::rst_header() {
  header_ = RstHeader();
  // A length of 0 means no frame header was read, as in a tables-only stream.
  if (frame_header.length != 0) {
    header_.width = frame_header.width;
    header_.height = frame_header.height;
    header_.bits_per_sample = frame_header.precision;
    header_.samples_per_pixel = frame_header.component_count;
  }
  header_.encode_type = RstEncodeType::kJPEG;
  header_.color_type = color_type();
  return header_;
}

RstJPEGOption* RstReadJPEGHeader::create_option(const RstJPEGOption* defaults) {
  // Fallback goes by table kind, not by slot: one DQT in the stream keeps all four quantisation
  // slots of the defaults out.
  const RstJPEGTables* fallback =
      defaults && defaults->tables() ? defaults->tables().get() : nullptr;
  RstJPEGOption* option = nullptr;
  try {
    RstJPEGTables set;
    if (const auto& ac = huffman_tables.ac()) {
      set.ac = *ac;
    } else if (fallback) {
      set.ac = fallback->ac;
    }
    if (const auto& dc = huffman_tables.dc()) {
      set.dc = *dc;
    } else if (fallback) {
      set.dc = fallback->dc;
    }
    if (const auto& q = quantization_tables.tables()) {
      set.quantisation = *q;
    } else if (fallback) {
      set.quantisation = fallback->quantisation;
    }
    const RstColorType* type = color_type();
    if (!type && defaults) type = defaults->color_type();
    option = new (std::nothrow) RstJPEGOption(&set, type, 0, 0);
  } catch (const std::bad_alloc&) {
    option = nullptr;
  }
  if (!option) rst_report(RST_STATUS_NO_MEMORY, "RstReadJPEGHeader::create_option()");
  return option;
}

RstReadJPEGHeader* RstReadJPEGHeader::check_header(RstReadJPEGHeader* header) {
  static const char* const kText = "RstReadJPEG::check_header()";
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  RstPrivateHeaderPtr<RstReadJPEGHeader> held(header);
  // The value is copied because status() points into the header, which is deleted before an error
  // is reported.
  const int32_t status = *held->status();
  if (status == kAccepted) return held.release();
  if (status <= 0) {
    held.reset();
    if (status != kNotThisFormat) rst_report(status, kText);
    return nullptr;
  }
  // The observer may turn a warning into an error; held then deletes the header on return.
  if (rst_report(status, kText) <= 0) return nullptr;
  return held.release();
}
