// The T.43 codec objects: colour and grey images as JBIG bit planes (profile
// 3), framed by the start marker, marker segments that describe the colour
// kind, gamut, illuminant and palette, and the end marker. Lines are gathered
// a stripe at a time (stripe-interleaved order) or, plane-sequential, the
// whole image, split into planes and coded plane row by plane row in the
// order the core asks for; decoding runs the same way backwards.
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>

#include "raster/codec/JbigCodecObjects.h"
#include "raster/codec/JbigObjectSupport.h"
#include "raster/codec/JbigPlanes.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/core/RstStatus.h"

namespace {

using jbig_objects::ByteOut;
using jbig_objects::mapped;

// Markers of the framing (T.43 with the marker segments of T.4 Annex G).
constexpr uint8_t kMarker = 0xFF;
constexpr uint8_t kStart = 0xA8;
constexpr uint8_t kEnd = 0xA9;
// The two segment markers differ in the length field that follows: 2 bytes here, 4 bytes for
// kSegment32.
constexpr uint8_t kSegment16 = 0xE1;
constexpr uint8_t kSegment32 = 0xE3;
constexpr uint8_t kTypeVersion = 0x00;
constexpr uint8_t kTypeGamut = 0x01;
constexpr uint8_t kTypeIlluminant = 0x02;
constexpr uint8_t kTypePalette = 0x03;
constexpr uint8_t kTypeEnd = 0xFF;
// Written by the encoder; the decoder reads the field but does not compare it.
constexpr uint16_t kVersion = 0x07CD;

// Colour kinds of the version segment.
enum Kind : uint8_t {
  kKindRGB = 0,
  kKindCMY = 1,
  kKindCMYK = 2,
  kKindPalette = 16,
  // Accepted when decoding and treated like kKindPalette; the encoder does not produce it.
  kKindPaletteOther = 17,
  kKindGray = 32,
  kKindLab = 48,
};

// What the rest of the codec needs to know of a colour kind. The encoder fills all of it; the
// decoder sets layout and format and takes its bit counts from Framing instead.
struct KindInfo {
  jbig_planes::Layout layout;
  uint32_t format;
  uint8_t b[3];  // bit counts of the version segment
};

// ---- plane buffers ----

// One buffer of `rows` rows per plane, with the row pointers of the line
// being split or merged.
struct PlaneRows {
  std::unique_ptr<uint8_t[]> data;
  uint32_t planes = 0;
  uint32_t rows = 0;
  uint32_t row_bytes = 0;
  // Refilled by at(), so the pointers it returns hold until the next call. The plane count must
  // not exceed kJbigMaxPlanes.
  uint8_t* current[kJbigMaxPlanes] = {};

  // planes x rows x row_bytes, checked against the cap in 64 bits: 1, or the
  // code of the refusal.
  int32_t allocate(uint32_t p, uint32_t r, uint32_t bytes) {
    const uint64_t total = uint64_t{p} * r * bytes;
    // A zero width or height ends here too, so an allocated buffer has at least one row per plane.
    // The counts below are set only on success.
    if (total == 0 || total > kJbigMaxPlaneBufferBytes) return RST_STATUS_NOT_SUPPORTED;
    data.reset(new (std::nothrow) uint8_t[total]());
    if (!data) return RST_STATUS_NO_MEMORY;
    planes = p;
    rows = r;
    row_bytes = bytes;
    return 1;
  }
  uint8_t* row(uint32_t plane, uint32_t r) {
    // The rows of one plane lie together. With 128 rows of 10 bytes, row 2 of plane 1 starts at
    // (128 + 2) x 10 = 1300.
    return data.get() + (uint64_t{plane} * rows + r) * row_bytes;
  }
  uint8_t* const* at(uint32_t r) {
    for (uint32_t p = 0; p < planes; ++p) current[p] = row(p, r);
    return current;
  }
};

// ---- encoder ----

struct T43Encoder {
  // Must stay the first member: encoder() casts the object pointer handed out by new_encoder back
  // to the whole struct.
  TamselObject head;  // upstream: the LiranoStream, not owned
  int32_t line_bytes = 0;
  // Released by encoder_line once the last line is coded; encoder_destroy takes a null context as
  // a completed image.
  std::unique_ptr<JbigContext> context;
  int32_t stripe_lines = 0;
  uint8_t max_at_shift = 0;
  uint8_t options = 0;
  KindInfo kind{};
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t resolution = 0;
  PlaneRows planes;
  // Lines gathered before coding starts: one stripe, or the whole height in plane-sequential
  // order.
  uint32_t batch = 0;
  bool smid = true;
  // Lines whose last plane has been coded. It trails lines_received while a batch is filling.
  uint32_t lines_coded = 0;
  uint32_t lines_received = 0;
  // Keeps a plain pointer to the context, so it must be flushed before the context is released.
  ByteOut out;
};

// Valid only for objects made by rstCreateJBIGT43Encoder, whose head is the first member.
T43Encoder* encoder(TamselObject* o) { return reinterpret_cast<T43Encoder*>(o); }

// The kind of an image format: 1 with `kind` and `info` set, or -203 / -204.
int32_t kind_of_format(uint32_t format, bool has_colormap, uint8_t& kind, KindInfo& info) {
  // The Gray choice made here must match kind_of_stream, because the version segment carries the
  // kind and bit counts but no Gray flag.
  const uint32_t bits = rst_tamsel_bits_per_pixel(format);
  switch (static_cast<TamselColorCode>(rst_tamsel_color_code(format))) {
    case TamselColorCode::kRGB:
      if (bits != 3) return kJbigBadBitCount;
      kind = kKindRGB;
      info = {{3, 1, false}, format, {3, 0, 0}};
      break;
    case TamselColorCode::kCMYK:
      // One bit per channel, so the pixel size is also the channel count and tells CMY from CMYK.
      if (bits != 3 && bits != 4) return kJbigBadBitCount;
      kind = bits == 3 ? kKindCMY : kKindCMYK;
      info = {{bits, 1, false}, format, {static_cast<uint8_t>(bits), 0, 0}};
      break;
    case TamselColorCode::kITULab:
      // The same colour code serves two kinds: 8 bits with a colour map are palette indices, 24
      // bits are three 8-bit channels. 8 bits without a map are refused.
      if (bits == 8 && has_colormap) {
        kind = kKindPalette;
        info = {{1, 8, false}, format, {8, 0, 0}};
      } else if (bits == 24) {
        kind = kKindLab;
        info = {{3, 8, true}, format, {8, 8, 8}};
      } else {
        return kJbigBadBitCount;
      }
      break;
    case TamselColorCode::kLstar:
    case TamselColorCode::kGray:
      if (bits != 8) return kJbigBadBitCount;
      kind = kKindGray;
      info = {{1, 8, true}, format, {8, 0, 0}};
      break;
    default:
      return kJbigUnknownColor;
  }
  // A colour map belongs to palette images only.
  return has_colormap && kind != kKindPalette ? kJbigBadBitCount : 1;
}

// High byte first, the order in which FramingReader::read puts values together.
void put16(ByteOut& o, uint32_t v) {
  o.put(static_cast<uint8_t>(v >> 8));
  o.put(static_cast<uint8_t>(v));
}

void put32(ByteOut& o, uint32_t v) {
  put16(o, v >> 16);
  put16(o, v & 0xFFFF);
}

// Six bytes: G3FAX or G4FAX, then the segment type. They count towards the segment length.
void put_id(ByteOut& o, bool g4, uint8_t type) {
  for (char ch : {'G', g4 ? '4' : '3', 'F', 'A', 'X'}) o.put(static_cast<uint8_t>(ch));
  o.put(type);
}

// Start marker and marker segments up to the end segment.
void write_framing(T43Encoder* e, uint8_t kind, const uint8_t* colormap) {
  // The bytes go straight to the output buffer, not through the core's sink. Even with a palette
  // they come to 854 bytes, so they fit in the 4096-byte buffer and are first written by the flush
  // in encoder_header.
  ByteOut& o = e->out;
  const bool g4 = (e->options & RstJBIGTypes::kT43G4Fax) != 0;
  o.put(kMarker);
  o.put(kStart);
  // Version segment.
  o.put(kMarker);
  o.put(kSegment16);
  // A length counts itself and what follows, but not the marker: 2 + 6 for the id and type + 10
  // for the body = 18. read_framing insists on those 10 body bytes.
  put16(o, 0x0012);
  put_id(o, g4, kTypeVersion);
  put16(o, kVersion);
  put16(o, static_cast<uint32_t>(e->resolution) & 0xFFFF);
  o.put(0x00);
  o.put(kind);
  for (uint8_t b : e->kind.b) o.put(b);
  o.put(0x00);
  if (kind == kKindPalette || kind == kKindLab) {
    // Gamut: L* 0..100, a* and b* ranges of 8-bit channels.
    const uint32_t ba = 8;
    const uint32_t bb = 8;
    o.put(kMarker);
    o.put(kSegment16);
    // 2 + 6 + six 16-bit values = 20.
    put16(o, 0x0014);
    put_id(o, g4, kTypeGamut);
    // With 8-bit channels the values are 0, 100, 128, 1, 96 and 1; the 96 is 32 + 64.
    for (uint32_t v : {0u, 100u, 1u << (ba - 1), 1u, (1u << (bb - 3)) + (1u << (bb - 2)), 1u}) {
      put16(o, v);
    }
    // Illuminant D50.
    o.put(kMarker);
    o.put(kSegment16);
    // 2 + 6 + 4 body bytes = 12.
    put16(o, 0x000C);
    put_id(o, g4, kTypeIlluminant);
    o.put(0x00);
    for (char ch : {'D', '5', '0'}) o.put(static_cast<uint8_t>(ch));
  }
  if (colormap) {
    constexpr uint32_t kEntries = 256;
    o.put(kMarker);
    o.put(kSegment32);
    // The 16 is 4 for the length, 6 for the id and type, 2 zero bytes and 4 for the entry count;
    // with 768 component bytes that makes 784.
    put32(o, 16 + 3 * kEntries);
    put_id(o, g4, kTypePalette);
    o.put(0x00);
    o.put(0x00);
    put32(o, kEntries);
    for (uint32_t i = 0; i < kEntries; ++i) {
      // The map is planar in memory and interleaved in the stream: entry 1 takes bytes 1, 257 and
      // 513.
      for (uint32_t k = 0; k < 3; ++k) o.put(colormap[k * kEntries + i]);
    }
  }
  // The end segment has no body, so its length is 2 + 6 = 8. The core's header must follow it
  // directly.
  o.put(kMarker);
  o.put(kSegment16);
  put16(o, 0x0008);
  put_id(o, g4, kTypeEnd);
}

// Validates the image, writes the framing and the core's header, then allocates the plane rows. It
// has to run before the first encoder_line, which relies on the height, batch and buffers set
// here.
int32_t encoder_header(TamselObject* object, void* record) {
  T43Encoder* e = encoder(object);
  const auto* h = static_cast<const TamselEncoderHeader*>(record);
  if (!h) return kTamselBadArgument;
  uint8_t kind = 0;
  const int32_t k = kind_of_format(h->image.format, h->image.colormap != nullptr, kind, e->kind);
  if (k != 1) return k;
  e->width = h->image.width;
  e->height = h->image.height;
  e->resolution = h->value;
  const uint32_t planes = e->kind.layout.channels * e->kind.layout.bits;
  e->line_bytes = static_cast<int32_t>(
      (uint64_t{rst_tamsel_bits_per_pixel(h->image.format)} * e->width + 7) / 8);
  JbigContext* c = e->context.get();
  // Comes before the other core calls, which adjust the context it sets up.
  rstJbigInitEncoder(c, 3, 1, 4, sizeof(JbigContext));
  write_framing(e, kind, h->image.colormap);
  rstJbigSetSize(c, e->width, e->height);
  rstJbigSetPlanes(c, planes);
  rstJbigSetByteSink(c, &jbig_objects::sink, &e->out);
  // Zero for stripe lines, shift or options leaves the core's own setting in place.
  if (e->stripe_lines != 0) rstJbigSetStripeLines(c, static_cast<uint32_t>(e->stripe_lines));
  if (e->max_at_shift != 0) rstJbigSetMaxATShift(c, e->max_at_shift);
  // The remaining option bits steer this layer, such as the id text and the plane order, and are
  // kept from the core.
  const uint8_t options = e->options & RstJBIGTypes::kCoderOptions;
  if (options != 0) rstJbigSetOptions(c, options);
  const bool sequential = (e->options & RstJBIGTypes::kT43PlaneSequential) != 0;
  rstJbigSetOrder(c, sequential ? kJbigILeave : kJbigILeave | kJbigSMID);
  rstJbigWriteHeader(c);
  rstJbigStartEncoder(c);
  // Pushes the headers out now, so a stream that refuses them is reported before any line arrives.
  e->out.flush();
  if (rstJbigGetStatus(c) != 0) return mapped(c);
  e->smid = !sequential;
  // The cap keeps the buffer small for short images: a 100-line image with 128-line stripes gets
  // 100 rows.
  e->batch = e->smid ? std::min(rstJbigGetStripeLines(c), e->height) : e->height;
  return e->planes.allocate(planes, e->batch, (e->width + 7) / 8);
}

// Splits the line into the plane rows and returns at once until a batch is full. Then it feeds the
// core the rows it asks for, and after the last line closes the stream and releases the buffers
// and the context.
int32_t encoder_line(TamselObject* object, void* line) {
  T43Encoder* e = encoder(object);
  JbigContext* c = e->context.get();
  // Lines beyond the height are accepted and ignored.
  if (!c || e->lines_coded >= e->height) return 1;
  // No buffer means the header step failed. batch may still be 0 then, so this test must come
  // before the modulo.
  if (!e->planes.data) return kTamselBadData;
  const uint32_t row = e->lines_received % e->batch;
  jbig_planes::split(static_cast<const uint8_t*>(line), e->width, e->kind.layout,
                     e->planes.at(row));
  ++e->lines_received;
  if (e->lines_received % e->batch != 0 && e->lines_received != e->height) return 1;
  // For those 300 lines the last end is 256 + min(128, 44) = 300.
  const uint32_t end = e->lines_coded + std::min(e->batch, e->height - e->lines_coded);
  const uint32_t last_plane = e->planes.planes - 1;
  while (rstJbigGetStatus(c) == 0 && !jbig_objects::core_done(c) && rstJbigGetLine(c) < end) {
    const uint32_t plane = rstJbigGetPlane(c);
    // In stripe order the buffer holds one stripe and is indexed within it; otherwise it holds the
    // whole image and the image line is the index.
    const uint32_t r = e->smid ? rstJbigGetStripeLine(c) : rstJbigGetLine(c);
    if (r >= e->planes.rows) return kTamselBadArgument;
    rstJbigEncodeLine(c, e->planes.row(plane, r));
    // The last plane's row completes a line, so counting on other planes would count the line more
    // than once.
    if (plane == last_plane) ++e->lines_coded;
  }
  if (rstJbigGetStatus(c) != 0) {
    e->out.flush();
    return mapped(c);
  }
  if (e->lines_coded >= e->height) {
    // The core must finish before the end marker goes out, so that the marker closes the coded
    // data. The status is read after the flush to catch a failed last write, and before the
    // context is released.
    rstJbigFinishEncoder(c);
    e->out.put(kMarker);
    e->out.put(kEnd);
    e->out.flush();
    const int32_t result = mapped(c);
    e->planes.data.reset();
    e->context.reset();
    return result;
  }
  e->out.flush();
  return 1;
}

int32_t encoder_destroy(TamselObject* object) {
  T43Encoder* e = encoder(object);
  int32_t result = 1;
  // A live context means the image was not completed. The core is finished and the buffer flushed,
  // but no end marker is written.
  if (JbigContext* c = e->context.get()) {
    rstJbigFinishEncoder(c);
    e->out.flush();
    result = mapped(c);
  }
  delete e;
  return result;
}

// ---- decoder ----

struct T43Decoder {
  // Must stay the first member, for the cast in decoder().
  TamselObject head;  // upstream: the InputStorage, not owned
  // Counted from the top of the image, so it includes the lines dropped at the start.
  int32_t lines = 0;
  int32_t line_bytes = 0;
  uint32_t plane_bytes = 0;
  std::unique_ptr<JbigContext> context;
  KindInfo kind{};
  uint32_t planes_count = 0;
  uint32_t width = 0;
  PlaneRows planes;
  bool smid = true;
  uint32_t batch = 0;
  // Runs ahead of lines_delivered by the lines still waiting in the plane buffers; when the two
  // are equal, a new batch is needed.
  uint32_t lines_decoded = 0;
  uint32_t lines_delivered = 0;
  uint32_t first = 0;  // lines dropped at the start
  // Set by a failure or an early end of the image; later line calls then return 0.
  bool ended = false;
  std::unique_ptr<uint8_t[]> palette;  // 3 x 256, planar
};

T43Decoder* decoder(TamselObject* o) { return reinterpret_cast<T43Decoder*>(o); }

// Reading the framing before the bi-level image header.
class FramingReader {
 public:
  explicit FramingReader(InputStorage* s) : s_(s) {}

  // The next byte, or -1 at the end or on a failure.
  int get() {
    try {
      return s_->get();
    } catch (...) {
      rst_tamsel_park_exception();
      return -1;
    }
  }
  // Moves in steps of at most 2^30 bytes. A step that falls short counts as a failure.
  bool skip(uint64_t n) {
    while (n > 0) {
      const int64_t step = n > (uint64_t{1} << 30) ? int64_t{1} << 30 : static_cast<int64_t>(n);
      int64_t done = 0;
      try {
        done = s_->skip(step);
      } catch (...) {
        rst_tamsel_park_exception();
        return false;
      }
      if (done != step) return false;
      n -= static_cast<uint64_t>(step);
    }
    return true;
  }
  // Reads n bytes, high byte first; n may be at most 4 to fit v. After a failure v holds just the
  // bytes read so far.
  bool read(uint32_t n, uint32_t& v) {
    v = 0;
    for (uint32_t i = 0; i < n; ++i) {
      const int b = get();
      if (b < 0) return false;
      v = (v << 8) | static_cast<uint32_t>(b);
    }
    return true;
  }

 private:
  InputStorage* s_;
};

// What the marker segments told. The palette is handed on to the decoder; the kind is meaningful
// only when have_version is set.
struct Framing {
  bool have_version = false;
  uint8_t kind = 0;
  uint8_t b[3] = {};
  std::unique_ptr<uint8_t[]> palette;
};

// Reads the palette segment's body after its type byte; `left` are the bytes
// the segment still holds. 1, or the code of the refusal.
int32_t read_palette(FramingReader& r, uint64_t left, Framing& f) {
  uint32_t p1 = 0, p2 = 0, n = 0;
  // Two bytes that select the component width, then a 4-byte entry count.
  if (left < 6 || !r.read(1, p1) || !r.read(1, p2) || !r.read(4, n)) return RST_STATUS_BAD_LINK;
  left -= 6;
  // A count of zero or one with the top bit set carries no table to load; the body is passed over
  // and the palette left as it was.
  if (n == 0 || (n & 0x80000000u) != 0) return r.skip(left) ? 1 : RST_STATUS_IO_ERROR;
  if (n > 256) return RST_STATUS_NOT_SUPPORTED;
  const bool wide = p1 != 0 || p2 != 0;
  // A non-zero width byte doubles the component size: 256 wide entries need 1536 bytes.
  const uint64_t need = uint64_t{n} * 3 * (wide ? 2 : 1);
  if (left < need) return RST_STATUS_BAD_LINK;
  // Zero-filled, so entries past n read as 0.
  f.palette.reset(new (std::nothrow) uint8_t[kTamselColormapBytes]());
  if (!f.palette) return RST_STATUS_NO_MEMORY;
  for (uint32_t i = 0; i < n; ++i) {
    for (uint32_t k = 0; k < 3; ++k) {
      uint32_t v = 0;
      if (!r.read(wide ? 2 : 1, v)) return RST_STATUS_IO_ERROR;
      // 12-bit components keep their top 8 bits.
      if (wide) v = ((v >> 8) << 4 | (v & 0xFF) >> 4) & 0xFF;
      // A wide 0x0ABC is stored as 0xAB. The target is planar, the reverse of the interleaving in
      // write_framing.
      f.palette[k * 256 + i] = static_cast<uint8_t>(v);
    }
  }
  return r.skip(left - need) ? 1 : RST_STATUS_IO_ERROR;
}

// Scans from the start marker to the end segment: 1, or the code of the
// refusal.
int32_t read_framing(InputStorage* storage, Framing& f) {
  FramingReader r(storage);
  // Anything before the start marker is passed over.
  int b = r.get();
  // Repeated 0xFF bytes count as one marker prefix, so FF FF A8 is a start. Other codes after 0xFF
  // are skipped here.
  for (;;) {
    while (b >= 0 && b != kMarker) b = r.get();
    while (b == kMarker) b = r.get();
    if (b < 0) return RST_STATUS_BAD_DATA;
    if (b == kStart) break;
  }
  // One segment per turn. Stray bytes before a marker are passed over, but an unknown marker code
  // is refused. The end segment is the only successful way out.
  for (;;) {
    b = r.get();
    while (b >= 0 && b != kMarker) b = r.get();
    while (b == kMarker) b = r.get();
    if (b < 0) return RST_STATUS_IO_ERROR;
    uint32_t length = 0;
    uint32_t size_bytes = 0;
    if (b == kSegment16) {
      size_bytes = 2;
    } else if (b == kSegment32) {
      size_bytes = 4;
    } else {
      return RST_STATUS_BAD_LINK;
    }
    if (!r.read(size_bytes, length)) return RST_STATUS_IO_ERROR;
    uint32_t id = 0;
    // The second character is not compared, so G3FAX and G4FAX are both accepted.
    if (!r.read(4, id) || (id & 0xFF000000u) != uint32_t{'G'} << 24) return RST_STATUS_BAD_LINK;
    uint32_t tail = 0;
    if (!r.read(1, tail) || (id & 0xFFFF) != ('F' << 8 | 'A') || tail != 'X') {
      return RST_STATUS_BAD_LINK;
    }
    uint32_t type = 0;
    if (!r.read(1, type)) return RST_STATUS_IO_ERROR;
    const uint64_t header = size_bytes + 6;
    // The length counts its own field and the six id and type bytes; a smaller one would wrap the
    // subtraction below.
    if (length < header) return RST_STATUS_BAD_LINK;
    const uint64_t left = length - header;
    switch (type) {
      case kTypeVersion: {
        uint32_t version = 0, resolution = 0, pad = 0, kind = 0, b1 = 0, b2 = 0, b3 = 0;
        if (left != 10) return RST_STATUS_BAD_LINK;
        // Version, resolution and padding are read to move past them and then dropped.
        if (!r.read(2, version) || !r.read(2, resolution) || !r.read(1, pad) || !r.read(1, kind) ||
            !r.read(1, b1) || !r.read(1, b2) || !r.read(1, b3) || !r.read(1, pad)) {
          return RST_STATUS_IO_ERROR;
        }
        f.have_version = true;
        f.kind = static_cast<uint8_t>(kind);
        f.b[0] = static_cast<uint8_t>(b1);
        f.b[1] = static_cast<uint8_t>(b2);
        f.b[2] = static_cast<uint8_t>(b3);
        break;
      }
      case kTypePalette: {
        const int32_t result = read_palette(r, left, f);
        if (result != 1) return result;
        break;
      }
      case kTypeEnd:
        // Leaves the storage at the first byte of the core's header, which open_decoder reads
        // next.
        return r.skip(left) ? 1 : RST_STATUS_IO_ERROR;
      default:  // gamut, illuminant and types not known: passed over
        if (!r.skip(left)) return RST_STATUS_IO_ERROR;
        break;
    }
  }
}

// The layout of a kind read from a stream: 1, or -204 for a kind or bit
// counts this decoder does not know.
int32_t kind_of_stream(const Framing& f, KindInfo& info) {
  // Mirrors kind_of_format; a change of layout or Gray coding in one must be made in the other, or
  // decoded samples come out wrong.
  const uint8_t b1 = f.b[0];
  switch (f.kind) {
    case kKindRGB:
      if (b1 != 3) return kJbigUnknownColor;
      info.layout = {3, 1, false};
      info.format = rst_tamsel_format(3, static_cast<uint32_t>(TamselColorCode::kRGB));
      return 1;
    case kKindCMY:
    case kKindCMYK: {
      const uint32_t n = f.kind == kKindCMY ? 3 : 4;
      if (b1 != n) return kJbigUnknownColor;
      info.layout = {n, 1, false};
      info.format = rst_tamsel_format(n, static_cast<uint32_t>(TamselColorCode::kCMYK));
      return 1;
    }
    case kKindPalette:
    case kKindPaletteOther:
      if (b1 != 8) return kJbigUnknownColor;
      info.layout = {1, 8, false};
      info.format = rst_tamsel_format(8, static_cast<uint32_t>(TamselColorCode::kITULab));
      return 1;
    case kKindGray:
      // Any depth from 1 to 8 is taken, although the encoder writes 8.
      if (b1 < 1 || b1 > 8) return kJbigUnknownColor;
      info.layout = {1, b1, true};
      info.format = rst_tamsel_format(b1, static_cast<uint32_t>(TamselColorCode::kLstar));
      return 1;
    case kKindLab:
      // Layout has a single bit count, so all three channels must agree.
      if (b1 < 1 || b1 > 8 || f.b[1] != b1 || f.b[2] != b1) return kJbigUnknownColor;
      info.layout = {3, b1, true};
      info.format = rst_tamsel_format(3u * b1, static_cast<uint32_t>(TamselColorCode::kITULab));
      return 1;
    default:
      return kJbigUnknownColor;
  }
}

int32_t decoder_header(TamselObject* object, void* record) {
  T43Decoder* d = decoder(object);
  auto* info = static_cast<JbigImageInfo*>(record);
  if (!info) return kTamselBadArgument;
  info->width = d->width;
  // The caller sees the height without the dropped lines.
  info->height = static_cast<uint32_t>(d->lines) - d->first;
  info->format = d->kind.format;
  info->zero = 0;
  // Still owned by the decoder, so it is valid until decoder_destroy; null when the stream had no
  // palette.
  info->palette = d->palette.get();
  return 1;
}

// Decodes the next batch of lines of every plane into the plane buffers: 1,
// or the code of a failure.
int32_t decode_batch(T43Decoder* d) {
  // Follows the plane and line order the core dictates, as encoder_line does. In plane-sequential
  // order the first call decodes the whole image, since no line is complete before the last plane.
  JbigContext* c = d->context.get();
  const uint32_t lines = static_cast<uint32_t>(d->lines);
  const uint32_t end =
      d->smid ? d->lines_decoded + std::min(d->batch, lines - d->lines_decoded) : lines;
  const uint32_t last_plane = d->planes_count - 1;
  while (rstJbigGetStatus(c) == 0 && !jbig_objects::core_done(c) && rstJbigGetLine(c) < end) {
    const uint32_t plane = rstJbigGetPlane(c);
    const uint32_t r = d->smid ? rstJbigGetStripeLine(c) : rstJbigGetLine(c);
    if (r >= d->planes.rows) return kTamselBadArgument;
    // The core's status holds the reason and is mapped at the return below.
    if (rstJbigDecodeLine(c, d->planes.row(plane, r)) != 0) break;
    if (plane == last_plane) ++d->lines_decoded;
  }
  return rstJbigGetStatus(c) != 0 ? mapped(c) : 1;
}

// Gives 1 for a line, 0 at the end and the failure code otherwise. The core runs only when the
// buffered lines are used up.
int32_t decoder_line(TamselObject* object, void* line) {
  T43Decoder* d = decoder(object);
  if (d->ended || d->lines_delivered >= static_cast<uint32_t>(d->lines)) return 0;
  if (d->lines_delivered == d->lines_decoded) {
    const int32_t result = decode_batch(d);
    if (result != 1) {
      d->ended = true;
      return result;
    }
    // Nothing new: the stream ended its image earlier (NEWLEN).
    if (d->lines_delivered == d->lines_decoded) {
      d->ended = true;
      return 0;
    }
  }
  const uint32_t row = d->smid ? d->lines_delivered % d->batch : d->lines_delivered;
  jbig_planes::merge(d->planes.at(row), d->width, d->kind.layout, static_cast<uint8_t*>(line));
  ++d->lines_delivered;
  return 1;
}

int32_t decoder_destroy(TamselObject* object) {
  T43Decoder* d = decoder(object);
  // Runs while the context still exists; delete then frees it with the buffers.
  rstJbigFinishDecoder(d->context.get());
  delete d;
  return 1;
}

// Builds the decoder; 1, or the code of the refusal.
int32_t open_decoder(InputStorage* storage, int first, int count, T43Decoder& d) {
  // The framing must be read first, since the core's header follows it in the storage. On a
  // refusal the caller drops the decoder and seeks the storage back.
  Framing f;
  int32_t result = read_framing(storage, f);
  if (result != 1) return result;
  if (!f.have_version) return RST_STATUS_BAD_LINK;
  result = kind_of_stream(f, d.kind);
  if (result != 1) return result;
  d.context = jbig_objects::new_context();
  if (!d.context) return RST_STATUS_NO_MEMORY;
  JbigContext* c = d.context.get();
  // The same settings as in encoder_header.
  rstJbigInitDecoder(c, 3, 1, 4, sizeof(JbigContext));
  rstJbigSetByteSource(c, &jbig_objects::source, storage);
  if (rstJbigReadHeader(c) != 0) return mapped(c);
  d.planes_count = rstJbigGetPlanes(c);
  // The merge reads the planes the version segment describes: the header
  // must have exactly those.
  if (d.planes_count != d.kind.layout.channels * d.kind.layout.bits) return RST_STATUS_BAD_LINK;
  const uint32_t yd = rstJbigGetHeight(c);
  // A height beyond the int32_t range is taken as not known yet; the core may learn the real one
  // while decoding.
  const bool unknown_height = yd > uint32_t{INT32_MAX};
  const int32_t total = unknown_height ? INT32_MAX : static_cast<int32_t>(yd);
  if (first >= total) return RST_STATUS_BAD_ARGUMENT;
  d.width = rstJbigGetWidth(c);
  // The dropped lines are decoded like the others and count as delivered.
  d.lines = first + std::min(count, total - first);
  // Taking the minimum with total - first keeps the sum in range: first 10, count INT32_MAX and
  // total 100 give 10 + 90 = 100 lines.
  d.first = static_cast<uint32_t>(first);
  d.plane_bytes = (d.width + 7) / 8;
  d.line_bytes = static_cast<int32_t>(
      (uint64_t{d.width} * d.kind.layout.channels * d.kind.layout.bits + 7) / 8);
  d.smid = (rstJbigGetOrder(c) & kJbigSMID) != 0;
  // Plane-sequential order needs room for the whole image, which cannot be sized without a height.
  if (!d.smid && unknown_height) return RST_STATUS_NOT_SUPPORTED;
  d.batch = d.smid ? std::min<uint32_t>(rstJbigGetStripeLines(c), static_cast<uint32_t>(d.lines))
                   : static_cast<uint32_t>(d.lines);
  result = d.planes.allocate(d.planes_count, d.batch, d.plane_bytes);
  if (result != 1) return result;
  d.palette = std::move(f.palette);
  if (rstJbigStartDecoder(c) != 0) return mapped(c);
  return 1;
}

}  // namespace

// Takes no look at the image; format and size are checked when encoder_header runs. The stream
// stays the caller's.
TamselObject* rstCreateJBIGT43Encoder(LiranoStream* stream, int32_t stripe_lines,
                                      int32_t max_at_shift, int32_t options) {
  return jbig_objects::new_encoder<T43Encoder>(stream, stripe_lines, max_at_shift, options,
                                               &encoder_header, &encoder_line, &encoder_destroy);
}

TamselObject* rstCreateJBIGT43Decoder(InputStorage* storage, int first, int count,
                                      int32_t* status) {
  int32_t result = RST_STATUS_BAD_ARGUMENT;
  // A count of -1 asks for all lines from first on.
  if (count == -1) count = INT32_MAX;
  std::unique_ptr<T43Decoder> d;
  int64_t position = -1;
  if (storage && first >= 0 && count >= 0) {
    // Noted before the framing is read, so a failed open can put the storage back.
    position = jbig_objects::tell(storage);
    d.reset(new (std::nothrow) T43Decoder());
    result = d ? open_decoder(storage, first, count, *d) : RST_STATUS_NO_MEMORY;
  }
  if (result == 1) {
    // Filled in before the dropping loop, which already uses the object through decoder_line.
    d->head.status = kTamselReady;
    d->head.header = &decoder_header;
    d->head.line = &decoder_line;
    d->head.destroy = &decoder_destroy;
    d->head.upstream = storage;
    if (first > 0) {
      std::unique_ptr<uint8_t[]> scratch(new (std::nothrow) uint8_t[d->line_bytes]);
      if (!scratch) result = RST_STATUS_NO_MEMORY;
      for (int i = 0; result == 1 && i < first; ++i) {
        const int32_t r = decoder_line(&d->head, scratch.get());
        // A 0 means the image ended before the first wanted line, which is an error here, not a
        // normal end.
        if (r != 1) result = r < 0 ? r : RST_STATUS_BAD_DATA;
      }
    }
  }
  if (status) *status = result;
  if (result != 1) {
    // The seek does nothing if the position could not be read. The unique_ptr frees the decoder.
    if (storage) jbig_objects::seek(storage, position);
    return nullptr;
  }
  // Ownership passes to the caller, who ends it through the destroy callback.
  return &d.release()->head;
}
