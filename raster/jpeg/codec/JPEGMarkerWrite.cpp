/*
 * Writes the marker segments that precede the coded data of a baseline JPEG stream, and later
 * supplies restart markers and a corrected frame height. Segments are gathered in a small buffer
 * that goes to the stream in one write at the end, except that a caller's APP1 writer forces an
 * earlier flush because it writes to the stream itself. Absolute stream positions are noted while
 * bytes are still buffered, which is what lets the height field be found again afterwards.
 */
#include "raster/jpeg/codec/JPEGMarkerWrite.h"

#include <cstdint>

#include "raster/codec/LiranoStream.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEntropyEncode.h"

namespace {

// Collects marker bytes and writes them in one run; knows the stream
// position of every byte it holds.
class SegmentWriter {
 public:
  explicit SegmentWriter(LiranoStream* s) : s_(s), base_(s->tell(s->storage)) {}

  // Bytes beyond the buffer's 1024 are dropped and the failure sticks, so callers append without
  // checks and learn of it from flush().
  void byte(uint32_t v) {
    if (n_ < sizeof buf_)
      buf_[n_++] = static_cast<uint8_t>(v);
    else
      failed_ = true;
  }
  void word(uint32_t v) {
    byte(v >> 8);
    byte(v & 0xFF);
  }
  void bytes(const uint8_t* p, size_t count) {
    for (size_t i = 0; i < count; ++i) byte(p[i]);
  }
  int64_t position() const { return base_ + static_cast<int64_t>(n_); }
  // Writes what is held; false when the write (or an earlier one) failed.
  bool flush() {
    if (!failed_ && n_ > 0 && s_->write(buf_, 1, n_, s_->storage) != n_) failed_ = true;
    n_ = 0;
    // The position is read again even when nothing was held, since other code may have written to
    // the stream in between.
    base_ = s_->tell(s_->storage);
    return !failed_ && base_ >= 0;
  }

 private:
  LiranoStream* s_;
  int64_t base_;
  uint8_t buf_[1024];
  size_t n_ = 0;
  bool failed_ = false;
};

void store_position(uint32_t* slot, int64_t position) {
  if (slot) *slot = static_cast<uint32_t>(position);
}

// Writes a 16-bit value at `at` and returns to `back`.
bool patch16(LiranoStream* s, int64_t at, int64_t back, uint32_t value) {
  if (at < 0 || back < 0 || at > INT32_MAX || back > INT32_MAX) return false;
  if (s->seek(s->storage, static_cast<int32_t>(at), 0) != 0) return false;
  const uint8_t b[2] = {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  const bool wrote = s->write(b, 1, 2, s->storage) == 2;
  // The return seek is tried even after a failed write, so that the stream is not left in the
  // middle of its data.
  const bool returned = s->seek(s->storage, static_cast<int32_t>(back), 0) == 0;
  return wrote && returned;
}

void jfif_app0(SegmentWriter& w, const JPEGCodecContext* c) {
  static constexpr uint8_t kId[] = {'J', 'F', 'I', 'F', 0};
  w.word(0xFFE0);
  w.word(16);
  w.bytes(kId, sizeof kId);
  w.byte(1);  // version 1.02
  w.byte(2);
  w.byte(1);  // dots per inch
  w.word(c->x_resolution & 0xFFFF);
  w.word(c->y_resolution & 0xFFFF);
  w.byte(0);  // no thumbnail
  w.byte(0);
}

void fax_app1(SegmentWriter& w, const JPEGCodecContext* c) {
  static constexpr uint8_t kId[] = {'G', '3', 'F', 'A', 'X', 0};
  w.word(0xFFE1);
  w.word(12);
  w.bytes(kId, sizeof kId);
  w.word(1994);
  w.word(c->x_resolution & 0xFFFF);
}

// The caller's APP1 segment: marker, a length placeholder, the writer's
// payload, then the length patched in.
int32_t caller_app1(SegmentWriter& w, JPEGCodecContext* c) {
  LiranoStream* s = c->stream;
  w.word(0xFFE1);
  const int64_t length_at = w.position();
  w.word(0);
  // The marker and placeholder must reach the stream before the callback appends its payload there
  // directly.
  if (!w.flush()) return kJPEGEndOfStream;
  if (c->app1_writer(c->app1_argument, s, 1) < 1) return kJPEGEndOfStream;
  const int64_t end = s->tell(s->storage);
  // Measured from the length field, so its own two bytes count: a 10-byte payload gives 12.
  const int64_t length = end - length_at;
  if (end < 0 || length < 2) return kJPEGEndOfStream;
  if (length > kJPEGMaxApp1Length) return kJPEGBadData;
  if (!patch16(s, length_at, end, static_cast<uint32_t>(length))) return kJPEGEndOfStream;
  // Nothing is held here; the flush moves the writer's base past the payload, without which the
  // table and height positions recorded later would be too low.
  return w.flush() ? 1 : kJPEGEndOfStream;
}

void huffman_table(SegmentWriter& w, const JPEGHuffmanTable& t, uint32_t class_index,
                   uint32_t* slot_a, uint32_t* slot_b) {
  w.byte(class_index);
  // The recorded position lies past the class and index byte, at the first of the 16 code counts.
  store_position(slot_a, w.position());
  store_position(slot_b, w.position());
  w.bytes(t.bits, 16);
  w.bytes(t.huffval, static_cast<size_t>(t.value_count));
}

}  // namespace

int32_t jpeg_write_header_markers(JPEGCodecContext* c) {
  SegmentWriter w(c->stream);
  uint32_t* const* slot = c->table_position;
  const bool three = c->component_count == 3;
  w.word(0xFFD8);  // SOI

  // Application segment.
  int32_t kind = c->application_kind;
  // An unlisted kind is replaced by one derived from the low 16 bits of the format: 0x180028
  // selects JFIF, 0x47 fax.
  if (!c->app1_writer && kind != kJPEGKindJFIF && kind != kJPEGKindFax && kind != kJPEGKindNone) {
    const uint32_t code = c->format & 0xFFFF;
    kind = code == 0x27 || code == 0x47 ? kJPEGKindFax : code == 0x28 ? kJPEGKindJFIF : 0;
  }
  if (c->app1_writer) {
    const int32_t r = caller_app1(w, c);
    if (r < 0) return r;
  } else if (kind == kJPEGKindJFIF) {
    jfif_app0(w, c);
  } else if (kind == kJPEGKindFax) {
    fax_app1(w, c);
  }

  // DHT: DC and AC luminance, then DC and AC chrominance.
  int length = 2;
  for (int i = 0; i < (three ? 2 : 1); ++i) {
    // Each table takes a class byte, 16 counts and its values: with 12 DC and 162 AC values, one
    // component gives 210 and three give 418.
    length += 17 + c->dc_tables[i].value_count + 17 + c->ac_tables[i].value_count;
  }
  w.word(0xFFC4);
  w.word(static_cast<uint32_t>(length));
  huffman_table(w, c->dc_tables[0], 0x00, slot[3], nullptr);
  huffman_table(w, c->ac_tables[0], 0x10, slot[6], nullptr);
  if (three) {
    huffman_table(w, c->dc_tables[1], 0x01, slot[5], slot[4]);
    huffman_table(w, c->ac_tables[1], 0x11, slot[8], slot[7]);
  }

  // DQT: 8-bit entries in zigzag order.
  w.word(0xFFDB);
  w.word(static_cast<uint32_t>(65 * c->quant_table_count + 2));
  for (int i = 0; i < c->quant_table_count; ++i) {
    // Unlike the Huffman positions, these point at the table's number byte, one before its first
    // entry.
    if (i == 0) {
      store_position(slot[0], w.position());
    } else {
      store_position(slot[2], w.position());
      store_position(slot[1], w.position());
    }
    w.byte(i == 0 ? 0 : 1);
    for (int k = 0; k < 64; ++k)
      w.byte(static_cast<uint32_t>(c->quant_tables[i].values[c->zigzag[k]]));
  }

  // DRI.
  w.word(0xFFDD);
  w.word(4);
  w.word(static_cast<uint32_t>(c->restart_interval));

  // SOF0.
  const int n = c->component_count;
  w.word(0xFFC0);
  w.word(static_cast<uint32_t>(8 + 3 * n));
  w.byte(8);
  c->sof_height_position = w.position();
  w.word(c->height);
  w.word(c->width);
  w.byte(static_cast<uint32_t>(n));
  for (int k = 0; k < n; ++k) {
    w.byte(static_cast<uint32_t>(k));
    w.byte(static_cast<uint32_t>((c->h[k] << 4) | c->v[k]));
    w.byte(k == 0 ? 0 : 1);
  }

  // SOS.
  w.word(0xFFDA);
  w.word(static_cast<uint32_t>(6 + 2 * n));
  w.byte(static_cast<uint32_t>(n));
  for (int k = 0; k < n; ++k) {
    w.byte(static_cast<uint32_t>(k));
    // Component 0 selects DC and AC table 0, the others table 1 of each, matching the numbers
    // given in DHT.
    w.byte(k == 0 ? 0x00 : 0x11);
  }
  w.byte(0);
  w.byte(63);
  w.byte(0);
  return w.flush() ? 1 : kJPEGEndOfStream;
}

void jpeg_put_restart_marker(JPEGCodecContext* c) {
  // The number wraps after RST7: a count of 9 gives 0xD1.
  jpeg_put_marker(c, static_cast<uint8_t>(0xD0 + (c->restart_number & 7)));
  ++c->restart_number;
}

int32_t jpeg_patch_frame_height(JPEGCodecContext* c, uint16_t height) {
  LiranoStream* s = c->stream;
  if (c->write_failed) return kJPEGEndOfStream;
  if (!patch16(s, c->sof_height_position, s->tell(s->storage), height)) {
    // The failure is latched, so a later call returns at the check above without moving the
    // stream.
    c->write_failed = 1;
    return kJPEGEndOfStream;
  }
  return 1;
}
