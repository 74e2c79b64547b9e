/*
 * Reads the marker segments of a JPEG stream into the codec context, up to and including the first
 * scan header, and condenses such a header into a list of image infos. All bytes pass through
 * jpeg_next_byte() and jpeg_skip_bytes(), which take them from the context's input buffer when
 * there is one and otherwise from the stream, within read_limit. jpeg_parse_header() fetches
 * markers, hands each to jpeg_read_segment() and treats frame, scan and end markers itself; a
 * frame header has to come before the scan header that refers to its components. Tables may be
 * borrowed from elsewhere, so the table readers first give the context its own copies and only
 * then change or grow them. The probe runs the same parser on a temporary context and puts the
 * stream back where it was.
 */
#include "raster/jpeg/codec/JPEGMarkerParse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "raster/codec/LiranoStream.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGCodecTables.h"
#include "raster/jpeg/codec/JPEGEntropyDecode.h"

namespace {

// Comments beyond this many bytes in all are not kept.
constexpr size_t kMaxCommentBytes = size_t{1} << 20;

// Selects byte order 0 on the stream for the life of the guard.
class BigEndianScope {
 public:
  // set_byte_order() hands back the order it replaces, which the destructor restores on every way
  // out of the scope.
  explicit BigEndianScope(LiranoStream* s) : stream_(s), old_(s->set_byte_order(s, 0)) {}
  ~BigEndianScope() { stream_->set_byte_order(stream_, old_); }
  // A copy would restore the old order a second time, at the end of its own life.
  BigEndianScope(const BigEndianScope&) = delete;
  BigEndianScope& operator=(const BigEndianScope&) = delete;

 private:
  LiranoStream* stream_;
  int32_t old_;
};

// Reads the 16-bit length of a segment; the length counts itself. -11 at the
// end, -3 below `minimum`.
int32_t read_length(JPEGCodecContext* c, int32_t minimum) {
  const int32_t length = jpeg_next16(c);
  if (length < 0) return kJPEGEndOfStream;
  // Callers pass the bytes they are sure to read as the minimum, the two length bytes included, so
  // that their later subtractions cannot go negative.
  if (length < minimum) return kJPEGBadData;
  return length;
}

// Reads n bytes; false when the data ends first.
bool read_bytes(JPEGCodecContext* c, uint8_t* out, int n) {
  for (int i = 0; i < n; ++i) {
    const int b = jpeg_next_byte(c);
    if (b < 0) return false;
    out[i] = static_cast<uint8_t>(b);
  }
  return true;
}

}  // namespace

// Replaces borrowed Huffman tables by the context's own, so that a DHT segment can change them
// without touching the lender's. The copies are rebuilt from their code counts and values, and the
// context is switched over only when both arrays are complete; on failure it still has the
// borrowed ones.
int32_t jpeg_own_huffman_tables(JPEGCodecContext* c) {
  if (!c->huffman_borrowed) return 1;
  JPEGHuffmanTable* arrays[2] = {c->dc_tables, c->ac_tables};
  const int32_t counts[2] = {c->dc_table_count, c->ac_table_count};
  JPEGHuffmanTable* copies[2] = {nullptr, nullptr};
  int32_t result = 1;
  for (int k = 0; k < 2 && result == 1; ++k) {
    // An empty array leaves its copy null, which then matches the count of 0 in the context.
    if (counts[k] == 0) continue;
    copies[k] = new (std::nothrow) JPEGHuffmanTable[counts[k]]();
    if (!copies[k]) {
      result = kJPEGNoMemory;
      break;
    }
    for (int i = 0; i < counts[k] && result == 1; ++i) {
      const JPEGHuffmanTable& from = arrays[k][i];
      // A slot that was never defined stays zeroed in the copy, so its null huffval still marks it
      // as absent.
      if (!from.bits || !from.huffval) continue;
      const int32_t r =
          rstBuildJPEGHuffmanTable(&copies[k][i], from.bits, from.huffval, from.symbol_range);
      if (r != 1) result = r;
    }
  }
  if (result != 1) {
    // Everything built so far is released, including the array in which the failure occurred.
    for (int k = 0; k < 2; ++k) {
      if (!copies[k]) continue;
      for (int i = 0; i < counts[k]; ++i) rstFreeJPEGHuffmanTable(&copies[k][i]);
      delete[] copies[k];
    }
    return result;
  }
  c->dc_tables = copies[0];
  c->ac_tables = copies[1];
  c->huffman_borrowed = 0;
  c->huffman_changed = 1;
  return 1;
}

namespace {

// Grows a table array of the context to hold `index`.
template <class T>
bool grow(T** tables, int32_t* count, int index) {
  // The array only ever gets longer: index 2 on an array of one makes three entries, with entries
  // 1 and 2 zeroed until they are filled.
  if (index < *count) return true;
  T* grown = new (std::nothrow) T[index + 1]();
  if (!grown) return false;
  // Entries are moved by plain assignment, and the old array is deleted afterwards. It must
  // therefore belong to the context, which is why the table readers take ownership before they
  // call this.
  for (int i = 0; i < *count; ++i) grown[i] = (*tables)[i];
  delete[] * tables;
  *tables = grown;
  *count = index + 1;
  return true;
}

// The counterpart of jpeg_own_huffman_tables() for quantisation tables, whose values can simply be
// copied. The table count stays as it is.
int32_t own_quant_tables(JPEGCodecContext* c) {
  if (!c->quant_borrowed) return 1;
  JPEGQuantTable* copy = nullptr;
  if (c->quant_table_count > 0) {
    copy = new (std::nothrow) JPEGQuantTable[c->quant_table_count]();
    if (!copy) return kJPEGNoMemory;
    for (int i = 0; i < c->quant_table_count; ++i) {
      std::memcpy(copy[i].values, c->quant_tables[i].values, sizeof copy[i].values);
    }
  }
  c->quant_tables = copy;
  c->quant_borrowed = 0;
  return 1;
}

// The thumbnail probe of a JFXX segment: the embedded stream, bounded by the
// segment, without probing its own thumbnails.
JPEGImageInfo* probe(LiranoStream* stream, int64_t limit, bool thumbnails);

// `remaining` counts the bytes of the segment after the identifier and is lowered with each read,
// so that the final skip ends exactly at the next marker whatever the segment holds.
int32_t read_jfif(JPEGCodecContext* c, int32_t remaining) {
  if (remaining < 1) return kJPEGBadData;
  const int major = jpeg_next_byte(c);
  if (major < 0) return kJPEGEndOfStream;
  --remaining;
  int32_t result = 1;
  // With another major version the fields are passed over and application_kind is left alone.
  if (major == 1) {
    uint8_t b[8];
    if (remaining < 8) return kJPEGBadData;
    if (!read_bytes(c, b, 8)) return kJPEGEndOfStream;
    remaining -= 8;
    // b[0] is the minor version and b[1] the density unit; the two densities follow, high byte
    // first, then the thumbnail's width and height.
    const uint32_t xd = (b[2] << 8) | b[3];
    const uint32_t yd = (b[4] << 8) | b[5];
    switch (b[1]) {
      case 0:
        // Unit 0 gives only an aspect ratio, so no resolution is stored, but a thumbnail is still
        // recorded below.
        result = kJPEGNoResolution;
        break;
      case 1:
        c->x_resolution = xd;
        c->y_resolution = yd;
        break;
      case 2:
        // Dots per centimetre become dots per inch, rounded: 118 x 2.54 + 0.5 = 300.22, stored as
        // 300.
        c->x_resolution = static_cast<uint32_t>(xd * 2.54 + 0.5);
        c->y_resolution = static_cast<uint32_t>(yd * 2.54 + 0.5);
        break;
      default:
        return jpeg_skip_bytes(c, remaining) ? kJPEGBadData : kJPEGEndOfStream;
    }
    if (b[6] != 0) {
      c->thumbnail_width = b[6];
      c->thumbnail_height = b[7];
      c->thumbnail_format = 0x00180008;
      c->thumbnail_channel_order = 0x00010200;
      c->thumbnail_extra = 0;
      // The samples follow directly after the eight bytes. Only their position is kept; the skip
      // at the end passes over them.
      c->thumbnail_data_position = c->stream->tell(c->stream->storage);
    }
    c->application_kind = kJPEGKindJFIF;
  }
  return jpeg_skip_bytes(c, remaining) ? result : kJPEGEndOfStream;
}

// Handles the three thumbnail forms of the extension segment: 0x10 is an embedded JPEG stream,
// 0x11 has a palette and 0x13 has three bytes a pixel. The last two begin with width and height,
// while the first has to be probed for its size.
int32_t read_jfxx(JPEGCodecContext* c, int32_t remaining) {
  if (remaining < 1) return kJPEGBadData;
  const int code = jpeg_next_byte(c);
  if (code < 0) return kJPEGEndOfStream;
  --remaining;
  uint8_t size[2] = {0, 0};
  switch (code) {
    case 0x10: {
      c->thumbnail_format = 0x00180028;
      c->thumbnail_extra = 0x20;
      c->thumbnail_channel_order = 0;
      // Only straight from the stream: the probe seeks back afterwards.
      if (!c->input_buffer && !c->no_thumbnail_probe) {
        const int64_t at = c->stream->tell(c->stream->storage);
        // The segment's remaining bytes are the probe's limit, so a damaged thumbnail cannot read
        // on into the main image. The probe uses its own context and seeks back, so neither
        // `remaining` nor this context's read_limit changes here.
        JPEGImageInfo* info = probe(c->stream, remaining, false);
        if (!info) return kJPEGNoMemory;
        if (info->status >= 1) {
          c->thumbnail_width = static_cast<uint8_t>(info->width);
          c->thumbnail_height = static_cast<uint8_t>(info->height);
        }
        rstFreeJPEGImageInfo(info);
        if (c->thumbnail_width != 0) c->thumbnail_data_position = at;
      }
      break;
    }
    case 0x11:
      c->thumbnail_format = 0x00080008;
      c->thumbnail_extra = 0;
      // Two size bytes and a palette of 256 x 3 = 768 bytes must fit before anything is recorded
      // about them.
      if (remaining < 2 + 768) return kJPEGBadData;
      if (!read_bytes(c, size, 2)) return kJPEGEndOfStream;
      remaining -= 2;
      c->thumbnail_palette_position = c->input_buffer ? 0 : c->stream->tell(c->stream->storage);
      if (!jpeg_skip_bytes(c, 768)) return kJPEGEndOfStream;
      remaining -= 768;
      break;
    case 0x13:
      c->thumbnail_format = 0x00180008;
      c->thumbnail_channel_order = 0x00010200;
      if (remaining < 2) return kJPEGBadData;
      if (!read_bytes(c, size, 2)) return kJPEGEndOfStream;
      remaining -= 2;
      break;
    default:
      c->application_kind = kJPEGKindJFIF;
      return kJPEGNotAccepted;
  }
  // Size bytes, and the palette if there was one, have been passed by now, so the stream stands at
  // the first sample.
  if (code != 0x10) {
    c->thumbnail_width = size[0];
    c->thumbnail_height = size[1];
    if (size[0] != 0 && !c->input_buffer) {
      c->thumbnail_data_position = c->stream->tell(c->stream->storage);
    }
  }
  c->application_kind = kJPEGKindJFIF;
  return jpeg_skip_bytes(c, remaining) ? 1 : kJPEGEndOfStream;
}

// Height 0 in the frame header: the height comes from the DNL segment found
// ahead; the stream position is kept.
int32_t search_dnl(JPEGCodecContext* c) {
  // Looking ahead needs a seek back, which the buffered input does not offer here.
  if (c->input_buffer) return kJPEGEndOfStream;
  LiranoStream* s = c->stream;
  const int64_t at = s->tell(s->storage);
  const int64_t limit = c->read_limit;
  const int32_t pending = c->pending_marker;
  int32_t result;
  // Runs through the scan data as well: stuffed FF 00 pairs are passed by the marker search, and
  // other markers, restart markers among them, are ignored. The end-of-image marker before any DNL
  // means the height is nowhere to be found.
  for (;;) {
    const int32_t m = jpeg_search_marker(c);
    if (m < 0) {
      result = m;
      break;
    }
    if (m == 0xD9) {
      result = kJPEGBadData;
      break;
    }
    if (m == 0xDC) {
      result = jpeg_read_dnl(c);
      break;
    }
  }
  // The look-ahead used up read_limit and perhaps the pending marker. Both go back together with
  // the position, or the bytes read ahead would count twice.
  c->read_limit = limit;
  c->pending_marker = pending;
  if (at > INT32_MAX || s->seek(s->storage, static_cast<int32_t>(at), 0) != 0) {
    return kJPEGEndOfStream;
  }
  return result;
}

}  // namespace

// Returns the next byte, or a negative value at the end. For direct stream reads read_limit is the
// number of bytes still allowed: 0 means used up, and a negative value means no limit and is never
// counted down.
int jpeg_next_byte(JPEGCodecContext* c) {
  if (c->input_buffer) {
    if (c->buffer_position >= c->buffer_bytes && !jpeg_fill_input(c)) return -1;
    return c->input_buffer[c->buffer_position++];
  }
  if (c->read_limit == 0) return -1;
  if (c->read_limit > 0) --c->read_limit;
  return c->stream->getc(c->stream->storage);
}

// A single byte before the end gives -1 as well; a valid result is 0 to 65535, so the sign alone
// tells failure.
int32_t jpeg_next16(JPEGCodecContext* c) {
  const int hi = jpeg_next_byte(c);
  const int lo = jpeg_next_byte(c);
  if (hi < 0 || lo < 0) return -1;
  return (hi << 8) | lo;
}

bool jpeg_skip_bytes(JPEGCodecContext* c, int64_t n) {
  // A negative count fails rather than moving backwards, which catches segments that claim less
  // than was already read.
  if (n <= 0) return n == 0;
  if (c->input_buffer) {
    while (n > 0) {
      if (c->buffer_position >= c->buffer_bytes && !jpeg_fill_input(c)) return false;
      // At most what the buffer holds is taken in each round; the rest waits for the next fill.
      const uint64_t take = std::min<uint64_t>(c->buffer_bytes - c->buffer_position, n);
      c->buffer_position += take;
      n -= static_cast<int64_t>(take);
    }
    return true;
  }
  if (c->read_limit >= 0 && n > c->read_limit) {
    // The limit is set to 0 so that later reads report the end too, instead of going on from the
    // unchanged position.
    c->read_limit = 0;
    return false;
  }
  LiranoStream* s = c->stream;
  const int64_t at = s->tell(s->storage);
  // seek() takes 32-bit offsets, so a target beyond INT32_MAX is refused before the call.
  if (at < 0 || at + n > INT32_MAX) return false;
  if (s->seek(s->storage, static_cast<int32_t>(n), 1) != 0) return false;
  if (c->read_limit > 0) c->read_limit -= n;
  return true;
}

// The strict form: a marker must start at the very next byte. A pending marker, one already taken
// from the input, is handed out first and only once.
int32_t jpeg_read_marker(JPEGCodecContext* c) {
  if (c->pending_marker != 0) {
    const int32_t m = c->pending_marker;
    c->pending_marker = 0;
    return m;
  }
  int b = jpeg_next_byte(c);
  if (b < 0) return kJPEGEndOfStream;
  if (b != 0xFF) return kJPEGBadData;
  // Any number of FF fill bytes may stand before the marker code, so FF FF FF DB reads as DB.
  do {
    b = jpeg_next_byte(c);
  } while (b == 0xFF);
  if (b < 0) return kJPEGEndOfStream;
  // FF 00 is a stuffed data byte, not a marker.
  if (b == 0) return kJPEGBadData;
  c->last_marker = static_cast<uint8_t>(b);
  return b;
}

// The tolerant form: skips whatever lies before the next marker. On FF 00 it starts over, so in 12
// FF 00 34 FF D9 it passes the stuffed byte and returns D9.
int32_t jpeg_search_marker(JPEGCodecContext* c) {
  if (c->pending_marker != 0) {
    const int32_t m = c->pending_marker;
    c->pending_marker = 0;
    return m;
  }
  for (;;) {
    int b;
    do {
      b = jpeg_next_byte(c);
    } while (b >= 0 && b != 0xFF);
    do {
      b = jpeg_next_byte(c);
    } while (b == 0xFF);
    if (b < 0) return kJPEGEndOfStream;
    if (b != 0) {
      c->last_marker = static_cast<uint8_t>(b);
      return b;
    }
  }
}

// Checks the whole header before storing its fields, so a refused one leaves the context's size
// and components as they were. After the length come precision, height, width and component count,
// then three bytes for each component: identifier, sampling factors and quantisation selector.
int32_t jpeg_read_frame_header(JPEGCodecContext* c) {
  const int32_t length = jpeg_next16(c);
  if (length < 0 || length == 0xFFFF) return kJPEGEndOfStream;
  if (length < 8) return kJPEGBadData;
  uint8_t head[6];
  if (!read_bytes(c, head, 6)) return kJPEGEndOfStream;
  if (head[0] != 8) return kJPEGBadData;
  const int nf = head[5];
  if (nf == 0) return kJPEGBadData;
  if (nf != 1 && nf != 3) return kJPEGUnsupported;
  // Three components need at least 8 + 9 = 17 bytes; what a longer segment holds beyond that is
  // skipped.
  if (length < 8 + 3 * nf) return kJPEGBadData;
  uint8_t spec[3 * 3];
  if (!read_bytes(c, spec, 3 * nf)) return kJPEGEndOfStream;
  if (!jpeg_skip_bytes(c, length - 8 - 3 * nf)) return kJPEGEndOfStream;
  const uint32_t x = (head[3] << 8) | head[4];
  if (x == 0) return kJPEGBadData;
  int hmax = 1, vmax = 1;
  for (int i = 0; i < nf; ++i) {
    const int h = spec[3 * i + 1] >> 4, v = spec[3 * i + 1] & 15;
    if (h == 0 || v == 0) return kJPEGBadData;
    // With 3 excluded, the factors 1, 2 and 4 divide one another exactly, which the ratios below
    // rely on.
    if (h == 3 || v == 3 || h > kJPEGMaxSampling || v > kJPEGMaxSampling) return kJPEGUnsupported;
    if (spec[3 * i + 2] > 3) return kJPEGBadData;
    hmax = std::max(hmax, h);
    vmax = std::max(vmax, v);
  }
  c->width = static_cast<uint16_t>(x);
  c->height = static_cast<uint16_t>((head[1] << 8) | head[2]);
  c->component_count = static_cast<int16_t>(nf);
  for (int i = 0; i < nf; ++i) {
    c->component_id[i] = spec[3 * i];
    c->h[i] = spec[3 * i + 1] >> 4;
    c->v[i] = spec[3 * i + 1] & 15;
    c->quant_selector[i] = spec[3 * i + 2];
    // The ratio tells how much coarser a component is than the finest one. For 4:2:0, with factors
    // 2x2, 1x1 and 1x1, luminance gets 1 and both chroma components get 2 in each direction.
    c->h_ratio[i] = static_cast<uint8_t>(hmax / c->h[i]);
    c->v_ratio[i] = static_cast<uint8_t>(vmax / c->v[i]);
  }
  // Keeps the header as it was in the stream: length at 0, the six fixed bytes at 2, the component
  // entries from 8, and zeros after them.
  std::memset(c->frame_header, 0, sizeof c->frame_header);
  c->frame_header[0] = static_cast<uint8_t>(length >> 8);
  c->frame_header[1] = static_cast<uint8_t>(length);
  std::memcpy(c->frame_header + 2, head, 6);
  std::memcpy(c->frame_header + 8, spec, 3 * nf);
  if (c->height == 0) {
    // This must come after the skip to the segment's end, because the search returns to the
    // position it started from.
    const int32_t r = search_dnl(c);
    if (r < 0) return r;
    if (c->height == 0) return kJPEGBadData;
  }
  return 1;
}

// Maps the scan's component identifiers to frame indices and stores table selectors and
// progressive parameters. It needs a frame header read before, since identifiers and count are
// checked against it.
int32_t jpeg_read_scan_header(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 3);
  if (length < 0) return length;
  const int ns = jpeg_next_byte(c);
  if (ns < 0) return kJPEGEndOfStream;
  if (c->component_count == 0) return kJPEGBadData;  // no frame yet
  if (ns == 0 || ns > c->component_count || length < 6 + 2 * ns) return kJPEGBadData;
  // A sequential image has to carry all its components in one scan; only progressive ones may
  // split them.
  if (!c->progressive && ns != c->component_count) return kJPEGBadData;
  uint8_t spec[2 * 3];
  if (!read_bytes(c, spec, 2 * ns)) return kJPEGEndOfStream;
  uint8_t tail[3];
  if (!read_bytes(c, tail, 3)) return kJPEGEndOfStream;
  if (!jpeg_skip_bytes(c, length - 6 - 2 * ns)) return kJPEGEndOfStream;
  for (int& f : c->in_scan) f = 0;
  for (int i = 0; i < ns; ++i) {
    int found = -1;
    for (int k = 0; k < c->component_count; ++k) {
      if (c->component_id[k] == spec[2 * i]) {
        found = k;
        break;
      }
    }
    // Refuses an identifier the frame does not have, and a component named twice in the same scan.
    if (found < 0 || c->in_scan[found]) return kJPEGBadData;
    c->in_scan[found] = 1;
    c->scan_components[i] = found;
    c->dc_selector[found] = spec[2 * i + 1] >> 4;
    c->ac_selector[found] = spec[2 * i + 1] & 15;
  }
  c->scan_component_count = ns;
  c->ss = tail[0];
  c->se = tail[1];
  // The last byte packs two values: 0x21 gives ah 2 and al 1.
  c->ah = tail[2] >> 4;
  c->al = tail[2] & 15;
  if (c->progressive) {
    // T.81 G.1.1.1: DC scans have Se 0; AC scans one component.
    if (c->ss > c->se || c->se > 63 || c->ah > 13 || c->al > 13) return kJPEGBadData;
    if (c->ss == 0 && c->se != 0) return kJPEGBadData;
    if (c->ss != 0 && ns != 1) return kJPEGBadData;
  }
  std::memset(c->scan_header, 0, sizeof c->scan_header);
  c->scan_header[0] = static_cast<uint8_t>(length >> 8);
  c->scan_header[1] = static_cast<uint8_t>(length);
  c->scan_header[2] = static_cast<uint8_t>(ns);
  std::memcpy(c->scan_header + 3, spec, 2 * ns);
  std::memcpy(c->scan_header + 3 + 2 * ns, tail, 3);
  if (c->check_tables) {
    for (int i = 0; i < ns; ++i) {
      const int k = c->scan_components[i];
      if (c->quant_selector[k] >= c->quant_table_count) return kJPEGBadData;
      // A refinement pass of a DC scan (ah not 0) reads plain bits and needs no table; a
      // progressive scan needs AC tables only when it starts above coefficient 0.
      const bool needs_dc = !c->progressive || (c->ss == 0 && c->ah == 0);
      const bool needs_ac = !c->progressive || c->ss != 0;
      // The index is compared first, as a selector can be up to 15 while the array may be shorter
      // or null. A null huffval marks a slot that was never defined.
      if (needs_dc &&
          (c->dc_selector[k] >= c->dc_table_count || !c->dc_tables[c->dc_selector[k]].huffval)) {
        return kJPEGBadData;
      }
      if (needs_ac &&
          (c->ac_selector[k] >= c->ac_table_count || !c->ac_tables[c->ac_selector[k]].huffval)) {
        return kJPEGBadData;
      }
    }
  }
  return 1;
}

// One segment may define several tables. Each takes 17 bytes, a class and index byte and the code
// counts for lengths 1 to 16, followed by one value for each code. Tables finished before an error
// stay in the context.
int32_t jpeg_read_huffman_tables(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 2);
  if (length < 0) return length;
  const int32_t owned = jpeg_own_huffman_tables(c);
  if (owned != 1) return owned;
  int32_t remaining = length - 2;
  while (remaining > 0) {
    if (remaining < 17) return kJPEGBadData;
    uint8_t head[17];
    if (!read_bytes(c, head, 17)) return kJPEGEndOfStream;
    remaining -= 17;
    const int table_class = head[0] >> 4;
    const int index = head[0] & 15;
    if (table_class > 1) return kJPEGBadData;
    int count = 0;
    for (int l = 1; l <= 16; ++l) count += head[l];
    const int range = table_class == 0 ? 16 : 256;
    // Must precede the read: sixteen counts can add up to 4080, while `values` holds 256. A DC
    // table with 12 codes takes 17 + 12 = 29 bytes, so alone it makes a segment of length 31.
    if (count > range || count > remaining) return kJPEGBadData;
    uint8_t values[256];
    if (!read_bytes(c, values, count)) return kJPEGEndOfStream;
    remaining -= count;
    JPEGHuffmanTable** tables = table_class == 0 ? &c->dc_tables : &c->ac_tables;
    int32_t* table_count = table_class == 0 ? &c->dc_table_count : &c->ac_table_count;
    if (!grow(tables, table_count, index)) return kJPEGNoMemory;
    const int32_t r = rstBuildJPEGHuffmanTable(&(*tables)[index], head + 1, values, range);
    if (r == -2) return kJPEGBadData;
    if (r != 1) return r;
  }
  // Reached only when every table of the segment was built.
  c->huffman_changed = 1;
  return 1;
}

// Each table takes 65 bytes: one for precision and index, then 64 values. Defining an index again
// overwrites the earlier table.
int32_t jpeg_read_quant_tables(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 2);
  if (length < 0) return length;
  const int32_t owned = own_quant_tables(c);
  if (owned != 1) return owned;
  int32_t remaining = length - 2;
  while (remaining >= 65) {
    uint8_t t[65];
    if (!read_bytes(c, t, 65)) return kJPEGEndOfStream;
    remaining -= 65;
    if (t[0] > 15) return kJPEGBadData;  // 16-bit tables are not taken
    const int index = t[0] & 15;
    if (index > 3) return kJPEGBadData;
    if (!grow(&c->quant_tables, &c->quant_table_count, index)) return kJPEGNoMemory;
    // The stream gives the values in zigzag order; kZigzag turns each place into its slot in the
    // stored table.
    for (int k = 0; k < 64; ++k) c->quant_tables[index].values[kZigzag[k]] = t[1 + k];
  }
  // Bytes too few for another table are passed over.
  return jpeg_skip_bytes(c, remaining) ? 1 : kJPEGEndOfStream;
}

int32_t jpeg_read_restart_interval(JPEGCodecContext* c) {
  const int32_t length = jpeg_next16(c);
  if (length < 0) return kJPEGEndOfStream;
  if (length != 4) return kJPEGBadData;
  const int32_t ri = jpeg_next16(c);
  if (ri < 0) return kJPEGEndOfStream;
  c->restart_interval = ri;
  return 1;
}

// Also called from search_dnl() for a frame height of 0. A line count of 0 is stored as read, and
// the frame header reader then refuses it.
int32_t jpeg_read_dnl(JPEGCodecContext* c) {
  const int32_t length = jpeg_next16(c);
  if (length < 0) return kJPEGEndOfStream;
  if (length != 4) return kJPEGBadData;
  const int32_t lines = jpeg_next16(c);
  if (lines < 0) return kJPEGEndOfStream;
  // The height is fixed once decoding has been set up.
  if (!c->input_buffer) c->height = static_cast<uint16_t>(lines);
  return 1;
}

// Minimum 7 is the length and the five identifier bytes. Only the four letters are compared, not
// the byte that closes the identifier, and other applications' segments are skipped.
int32_t jpeg_read_app0(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 7);
  if (length < 0) return length;
  uint8_t id[5];
  if (!read_bytes(c, id, 5)) return kJPEGEndOfStream;
  if (std::memcmp(id, "JFIF", 4) == 0) return read_jfif(c, length - 7);
  if (std::memcmp(id, "JFXX", 4) == 0) return read_jfxx(c, length - 7);
  return jpeg_skip_bytes(c, length - 7) ? 1 : kJPEGEndOfStream;
}

// Recognises only the G3FAX segment, whose single resolution applies to both directions; all other
// APP1 data is passed over, as is a G3FAX version other than 1994.
int32_t jpeg_read_app1(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 8);
  if (length < 0) return length;
  uint8_t id[6];
  if (!read_bytes(c, id, 6)) return kJPEGEndOfStream;
  int32_t remaining = length - 8;
  if (std::memcmp(id, "G3FAX", 5) == 0) {
    if (remaining < 2) return kJPEGBadData;
    const int32_t version = jpeg_next16(c);
    if (version < 0) return kJPEGEndOfStream;
    remaining -= 2;
    if (version == 1994) {
      if (remaining < 2) return kJPEGBadData;
      const int32_t resolution = jpeg_next16(c);
      if (resolution < 0) return kJPEGEndOfStream;
      remaining -= 2;
      c->x_resolution = static_cast<uint32_t>(resolution);
      c->y_resolution = static_cast<uint32_t>(resolution);
      c->application_kind = kJPEGKindFax;
    }
  }
  return jpeg_skip_bytes(c, remaining) ? 1 : kJPEGEndOfStream;
}

// Joins all comments into one string, with a line break between them. comment_length leaves out
// the closing zero: "ab" followed by "cde" gives 2 + 2 + 3 = 7 characters in 8 bytes.
int32_t jpeg_read_comment(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 2);
  if (length < 0) return length;
  const size_t n = static_cast<size_t>(length - 2);
  const size_t joint = c->comment ? 2 : 0;
  if (c->comment_length + joint + n > kMaxCommentBytes) {
    // A comment that would exceed the total is skipped as a whole and counts as success; a shorter
    // one after it may still be added.
    return jpeg_skip_bytes(c, length - 2) ? 1 : kJPEGEndOfStream;
  }
  char* text = new (std::nothrow) char[c->comment_length + joint + n + 1];
  if (!text) return kJPEGNoMemory;
  size_t at = 0;
  if (c->comment) {
    std::memcpy(text, c->comment, c->comment_length);
    at = c->comment_length;
    text[at++] = '\r';
    text[at++] = '\n';
  }
  for (size_t i = 0; i < n; ++i) {
    const int b = jpeg_next_byte(c);
    if (b < 0) {
      delete[] text;
      return kJPEGEndOfStream;
    }
    text[at++] = static_cast<char>(b);
  }
  text[at] = '\0';
  // The old text is released only once the new one is complete, so a stream that ends early leaves
  // the earlier comments in place.
  delete[] c->comment;
  c->comment = text;
  c->comment_length = at;
  return 1;
}

int32_t jpeg_skip_segment(JPEGCodecContext* c) {
  const int32_t length = read_length(c, 2);
  if (length < 0) return length;
  return jpeg_skip_bytes(c, length - 2) ? 1 : kJPEGEndOfStream;
}

// Reads the segments that may stand between the frame and scan markers. A result of 0 means the
// marker is none of these and nothing after it was read, so the caller has to deal with it.
int32_t jpeg_read_segment(JPEGCodecContext* c, int32_t marker) {
  switch (marker) {
    case 0xC4:
      return jpeg_read_huffman_tables(c);
    case 0xDB:
      return jpeg_read_quant_tables(c);
    case 0xDD:
      return jpeg_read_restart_interval(c);
    case 0xE0:
      return jpeg_read_app0(c);
    case 0xE1:
      return jpeg_read_app1(c);
    case 0xFE:
      return jpeg_read_comment(c);
    default:
      return marker >= 0xE2 && marker <= 0xEF ? jpeg_skip_segment(c) : 0;
  }
}

// Stops right after the first scan header, at the start of the coded data. A result above 1 from a
// segment does not end the parse but is kept as the status.
int32_t jpeg_parse_header(JPEGCodecContext* c) {
  BigEndianScope order(c->stream);
  c->restart_interval = 0;
  c->x_resolution = 0;
  c->y_resolution = 0;
  c->format = 0;
  int32_t m = jpeg_read_marker(c);
  // Bad data here means that the stream does not begin with a marker, which the next check reports
  // as not accepted rather than as damaged.
  if (m < 0 && m != kJPEGBadData) return m;
  if (m != 0xD8) return kJPEGNotAccepted;
  int32_t status = 1;
  for (bool scan = false; !scan;) {
    m = jpeg_read_marker(c);
    // Stray bytes between segments are tolerated: when no marker stands at the current position,
    // the next one is searched for.
    if (m < 0) m = jpeg_search_marker(c);
    if (m < 0) return m;
    int32_t r = jpeg_read_segment(c, m);
    if (r == 0) {
      switch (m) {
        case 0xC0:
        case 0xC2:
          c->frame_marker = m;
          c->progressive = m == 0xC2;
          r = jpeg_read_frame_header(c);
          break;
        case 0xDA:
          r = jpeg_read_scan_header(c);
          scan = true;
          break;
        case 0xD9:
          return 1;  // no image: the format word stays 0
        default:
          return kJPEGUnsupported;
      }
    }
    if (r < 1) return r;
    if (r != 1) status = r;
  }
  const uint32_t bits = static_cast<uint32_t>(c->component_count) * 8;
  if (c->application_kind == kJPEGKindFax) {
    c->format = c->component_count == 1 ? 0x00080047 : 0x00180027;
  } else if (c->application_kind == kJPEGKindJFIF) {
    c->format = c->component_count == 1 ? 0x00080048 : 0x00180028;
  } else {
    // No application segment told the colour format: the low word 0xFFFF marks it as open, with
    // the bits per pixel above it, so three components give 0x0018FFFF.
    c->format = (bits << 16) | 0xFFFF;
  }
  // One missing direction makes the pair useless, so both are cleared. This also covers streams
  // without any application segment.
  if (c->x_resolution == 0 || c->y_resolution == 0) {
    c->x_resolution = 0;
    c->y_resolution = 0;
    status = kJPEGNoResolution;
  }
  return status;
}

namespace {

// Returns null only when the info itself cannot be allocated; other failures are given in its
// status. A negative limit means none. With `thumbnails` a second info describing the thumbnail is
// linked behind the first.
JPEGImageInfo* probe(LiranoStream* stream, int64_t limit, bool thumbnails) {
  const int64_t at = stream->tell(stream->storage);
  auto* info = new (std::nothrow) JPEGImageInfo{};
  if (!info) return nullptr;
  info->tag = kJPEGImageInfoTag;
  JPEGCodecContext* c = rstNewJPEGCodecContext();
  if (!c) {
    info->status = kJPEGNoMemory;
    return info;
  }
  c->stream = stream;
  c->read_limit = limit;
  c->last_line = 0;
  // An embedded thumbnail's own JFXX thumbnails are not probed again.
  c->no_thumbnail_probe = thumbnails ? 0 : 1;
  const int32_t status = jpeg_parse_header(c);
  info->status = status;
  if (status >= 0) {
    info->kind = 1;
    info->width = c->width;
    info->height = c->height;
    uint32_t format = c->format;
    if ((format & 0xFFFF) == 0xFFFF) {
      // An open format takes the same value as a JFIF image: 0x0018FFFF becomes 0x00180028, and
      // 0x0008FFFF becomes 0x00080048.
      format = (format & 0xFFFF0000) | ((format >> 16) < 24 ? 0x48 : 0x28);
    }
    info->format = format;
    info->x_resolution = c->x_resolution;
    info->y_resolution = c->y_resolution;
    info->coding = 0x20;
    if (thumbnails && c->thumbnail_width != 0) {
      auto* t = new (std::nothrow) JPEGImageInfo{};
      if (!t) {
        info->status = kJPEGNoMemory;
      } else {
        t->kind = 2;
        t->width = c->thumbnail_width;
        t->height = c->thumbnail_height;
        t->format = c->thumbnail_format;
        // Scaled so that the thumbnail covers the same physical size as the image: 160 of 1600
        // pixels at 300 gives 30.
        t->x_resolution =
            c->width == 0 ? 0
                          : static_cast<uint32_t>(static_cast<float>(c->thumbnail_width) *
                                                  static_cast<float>(c->x_resolution) / c->width);
        t->y_resolution =
            c->height == 0
                ? 0
                : static_cast<uint32_t>(static_cast<float>(c->y_resolution) *
                                        static_cast<float>(c->thumbnail_height) / c->height);
        t->coding = c->thumbnail_extra;
        t->tag = kJPEGImageInfoTag;
        t->status = 1;
        info->next = t;
      }
    }
  }
  // Done after failed parses too, since read_jfxx() counts its segment's bytes from this position.
  if (at >= 0 && at <= INT32_MAX) stream->seek(stream->storage, static_cast<int32_t>(at), 0);
  rstFreeJPEGCodecContext(c);
  return info;
}

}  // namespace

JPEGImageInfo* rstReadJPEGImageInfo(LiranoStream* stream) {
  if (!stream) return nullptr;
  return probe(stream, -1, true);
}

void rstFreeJPEGImageInfo(JPEGImageInfo* list) {
  while (list) {
    // The link is read before the node is deleted. A node without the tag is left alone, but the
    // walk goes on behind it.
    JPEGImageInfo* next = list->next;
    if (list->tag == kJPEGImageInfoTag) {
      // These blocks go to free(), so whoever fills `owned` has to allocate them with malloc();
      // unused entries are null, which free() ignores.
      for (void* p : list->owned) std::free(p);
      delete list;
    }
    list = next;
  }
}
