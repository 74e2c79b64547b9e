/*
 * Turns an image by a quarter turn, cutting it into square tiles and moving them one band of input
 * lines at a time. A create checks depth, angle and edge against the limits of a family and builds
 * the kernel node for that angle. The node's initiate sizes and allocates both buffers first and
 * then runs rotate_all, which relies on those sizes to place the tiles. From then on read only
 * copies lines out of memory. What no family takes goes from the general create to the line
 * rotators.
 */
#include "raster/geometry/RstRotate90Block.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstBitTranspose.h"
#include "raster/geometry/RstImageBytes.h"

// ------------------------------------------------------------------ base

RstRotate90Block::RstRotate90Block(RstRead* input, int32_t angle, uint32_t edge)
    : RstRotate90(input, angle), edge_(edge) {}

RstRotate90Block::~RstRotate90Block() = default;

// Works out the sizes in 64 bits before it allocates. For 33 x 37 pixels of 1 bit and edge 32 the
// extended image is 64 x 64; with a band row of 8 bytes the band takes 32 x 8 = 256 bytes and the
// rotated image 64 x 8 = 512. The edge is a divisor here, so it must not be 0; the minimum of 8 in
// the factories sees to that.
bool RstRotate90Block::initiate() {
  static const char* const kText = "RstRotate90Block::initiate()";
  const uint64_t e = edge_;
  const uint64_t bits = uint64_t{header_.bits_per_sample} * header_.samples_per_pixel;
  const uint64_t ext_w = (uint64_t{in_width_} + e - 1) / e * e;
  const uint64_t ext_h = (uint64_t{in_lines_} + e - 1) / e * e;
  const uint64_t band_line = (bits * ext_w + 7) / 8;  // B
  const unsigned input_bytes = link()->line_bytes();
  // The input writes its lines straight into the band, so a row must hold a full input line even
  // if that is longer than the extended pixels need.
  band_pitch_ = band_line > input_bytes ? band_line : input_bytes;
  stride_ = (bits * ext_h + 7) / 8;
  uint64_t band_bytes = 0;
  uint64_t rotated_bytes = 0;
  // Rounding up can push a side past 32 bits: 4294967295 with edge 32 becomes 4294967296, which
  // the casts below would cut to 0.
  if (in_line_bytes_ == 0 || ext_w > UINT32_MAX || ext_h > UINT32_MAX ||
      !rst_image_bytes(e, band_pitch_, 0, band_bytes) ||
      !rst_image_bytes(ext_w, stride_, 0, rotated_bytes) || !set_output_line_bytes()) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  ext_width_ = static_cast<uint32_t>(ext_w);
  ext_height_ = static_cast<uint32_t>(ext_h);
  // Zeroed, because a read sets only the bytes of the input line while the tile moves also load
  // the extension to the right of it.
  image_.reset(new (std::nothrow) uint8_t[band_bytes == 0 ? 1 : band_bytes]());
  if (!image_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  // Not zeroed like the band, since the tile moves fill it, padding included, before a line is
  // copied out.
  rotated_.reset(new (std::nothrow) uint8_t[rotated_bytes == 0 ? 1 : rotated_bytes]);
  if (!rotated_) {
    image_.reset();
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  held_bytes_ = band_bytes + rotated_bytes;
  return true;
}

bool RstRotate90Block::rotate_all() {
  const uint32_t e = edge_;
  const uint64_t band_line =
      (uint64_t{header_.bits_per_sample} * header_.samples_per_pixel * ext_width_ + 7) / 8;
  // At 90 degrees the first input line becomes the last column of the
  // extended image; the input is moved down by the extension, so that the
  // padding lands beyond the last column handed out (the tail of each line).
  const uint32_t shift = angle_ == 90 ? ext_height_ - in_lines_ : 0;
  const uint32_t bands = ext_height_ / e;
  for (uint32_t band = 0; band < bands; ++band) {
    for (uint32_t r = 0; r < e; ++r) {
      uint8_t* row = image_.get() + uint64_t{r} * band_pitch_;
      const uint64_t y = uint64_t{band} * e + r;
      // A padding row may still hold a line of the band before, so it is cleared and not just
      // passed over; old pixels would otherwise show up in the unused bits at the end of an output
      // line.
      if (y < shift || y - shift >= in_lines_) {
        std::memset(row, 0, band_line);
      } else if (link()->read(row) != in_line_bytes_) {
        // With 0 line bytes read() hands out nothing, even if it is called on the failed node.
        out_line_bytes_ = 0;
        rst_report(RST_STATUS_BAD_LINK, "RstRotate90Block::initiate()");
        return false;
      }
    }
    rotate_band(image_.get(), band);
  }
  // At 270 degrees the extended columns come first.
  origin_ = rotated_.get() + (angle_ == 90 ? 0 : uint64_t{ext_width_ - in_width_} * stride_);
  return true;
}

// The position is shared with the inherited skip and reset, which can move it freely because the
// whole rotated image stays in memory.
unsigned RstRotate90Block::read(void* line) {
  if (current_line_ >= header_.height || out_line_bytes_ == 0) return 0;
  // The stride covers the extended height, the copy only the real one: for 37 input lines of 1 bit
  // and edge 32, 5 of the 8 bytes are copied and the padding columns stay behind.
  std::memcpy(line, origin_ + uint64_t{current_line_} * stride_, out_line_bytes_);
  ++current_line_;
  return out_line_bytes_;
}

// ---------------------------------------------------------- tile moves

namespace {

// Big-endian words, so that pixel 0 (bit 7 of byte 0) is the word's top bit.
template <class T>
T load(const uint8_t* p) {
  // Bytes 0x80 0x01 load as the 16-bit word 0x8001. Going byte by byte makes the result
  // independent of the machine's byte order and of the alignment of p.
  uint32_t v = 0;
  for (unsigned i = 0; i < sizeof(T); ++i) v = (v << 8) | p[i];
  return static_cast<T>(v);
}

// The inverse of load: the low byte goes to the highest address first. The shift runs in 32 bits,
// so moving an 8-bit word by 8 is well defined and leaves 0.
template <class T>
void store(uint8_t* p, T v) {
  for (unsigned i = sizeof(T); i-- > 0;) {
    p[i] = static_cast<uint8_t>(v);
    v = static_cast<T>(uint32_t{v} >> 8);
  }
}

// Carries the node's protected fields to the free functions below. It borrows both buffers and
// lives for one band.
struct Layout {
  const uint8_t* rows;  // the band
  uint64_t pitch;       // bytes of a band row
  uint8_t* rotated;
  uint64_t stride;
  uint32_t ext_width;
  uint32_t ext_height;
  uint32_t band;
};

// 1 bit: tiles of n x n bits as n words of n bits.
template <class T, bool k90>
void rotate_band_1(const Layout& g) {
  // One word holds one tile row, so the band must be n rows deep and the extended width a multiple
  // of n.
  constexpr unsigned n = sizeof(T) * 8;
  const uint32_t tiles = g.ext_width / n;
  // Byte offset of the band within a rotated line. With H' = 64 and n = 32, band 0 goes to byte 4
  // and band 1 to byte 0 at 90 degrees; at 270 degrees it is the reverse.
  const uint64_t column = (k90 ? g.ext_height / n - 1 - g.band : g.band) * sizeof(T);
  T a[n];
  for (uint32_t t = 0; t < tiles; ++t) {
    const uint8_t* src = g.rows + uint64_t{t} * sizeof(T);
    // At 90 degrees the last row of the band becomes the tile's first column.
    for (unsigned i = 0; i < n; ++i) a[i] = load<T>(src + (k90 ? n - 1 - i : i) * g.pitch);
    // Afterwards a[k] holds column k of the tile, a run of n pixels that belongs to a single
    // rotated line and can be stored as one word.
    rst_transpose_bits(a);
    for (unsigned k = 0; k < n; ++k) {
      const uint64_t x = uint64_t{t} * n + k;
      const uint64_t line = k90 ? x : g.ext_width - 1 - x;
      store<T>(g.rotated + line * g.stride + column, a[k]);
    }
  }
}

// Whole pixels of kBpp bytes: tile column x becomes rotated line x (90) or
// W' - 1 - x (270), the band's rows its columns.
template <unsigned kBpp, bool k90>
void rotate_band_bytes(const Layout& g, uint32_t e) {
  // Counted in pixels, not bytes. With H' = 400 and e = 200, band 0 starts at pixel 200 at 90
  // degrees and at pixel 0 at 270.
  const uint64_t column = (k90 ? g.ext_height - e - uint64_t{g.band} * e : uint64_t{g.band} * e);
  for (uint32_t t = 0; t < g.ext_width / e; ++t) {
    for (uint32_t k = 0; k < e; ++k) {
      const uint64_t x = uint64_t{t} * e + k;
      const uint64_t line = k90 ? x : g.ext_width - 1 - x;
      uint8_t* dst = g.rotated + line * g.stride + column * kBpp;
      const uint8_t* src = g.rows + x * kBpp;
      if (k90) {
        // At 90 degrees later input lines lie further left, so the walk starts at the band's last
        // row and goes up while dst moves right.
        src += uint64_t{e - 1} * g.pitch;
        for (uint32_t i = 0; i < e; ++i, dst += kBpp, src -= g.pitch) std::memcpy(dst, src, kBpp);
      } else {
        for (uint32_t i = 0; i < e; ++i, dst += kBpp, src += g.pitch) std::memcpy(dst, src, kBpp);
      }
    }
  }
}

}  // namespace

template <uint32_t kBits, uint32_t kSamples, int32_t kAngle>
void RstRotate90BlockKernel<kBits, kSamples, kAngle>::rotate_band(const uint8_t* rows,
                                                                  uint32_t band) {
  constexpr bool k90 = kAngle == 90;
  const Layout g{rows, band_pitch_, rotated_.get(), stride_, ext_width_, ext_height_, band};
  // The depth is fixed at compile time, but the word size of a 1-bit tile follows the edge the
  // node was made with, so it is chosen at run time.
  if constexpr (kBits == 1) {
    if (edge_ == 8) {
      rotate_band_1<uint8_t, k90>(g);
    } else if (edge_ == 16) {
      rotate_band_1<uint16_t, k90>(g);
    } else {
      rotate_band_1<uint32_t, k90>(g);
    }
  } else {
    rotate_band_bytes<kSamples, k90>(g, edge_);
  }
}

// rotate_band is defined in this source, so each combination a node class derives from is
// instantiated here. A new depth or angle needs its own line.
template class RstRotate90BlockKernel<1, 1, 90>;
template class RstRotate90BlockKernel<1, 1, 270>;
template class RstRotate90BlockKernel<8, 1, 90>;
template class RstRotate90BlockKernel<8, 1, 270>;
template class RstRotate90BlockKernel<8, 3, 90>;
template class RstRotate90BlockKernel<8, 3, 270>;

// -------------------------------------------------------------- factories

namespace {

struct Family {
  uint32_t bits;
  uint32_t samples;
  uint32_t min_edge;
  uint32_t max_edge;
};

constexpr Family k1{1, 1, 8, 32};
constexpr Family k8{8, 1, 8, 4096};
constexpr Family k24{8, 3, 8, 4096};

// Checks form and edge only, for the node creates, whose class already fixes the angle. Both edge
// limits are inclusive.
bool takes(const RstHeader& h, uint32_t edge, Family f) {
  return h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == f.bits &&
         h.samples_per_pixel == f.samples && edge >= f.min_edge && edge <= f.max_edge;
}

bool takes(const RstHeader& h, int32_t angle, uint32_t edge, Family f) {
  angle = rst_normalize_angle(angle);
  return (angle == 90 || angle == 270) && takes(h, edge, f);
}

// A kernel node's create.
template <class Node>
RstRead* create_node(RstRead* node, uint32_t edge, Family f, const char* null_text,
                     const char* text) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, null_text);
    return nullptr;
  }
  if (!takes(RstHeader(*node), edge, f)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  // The node constructors are protected; this local subclass gets at them without opening them to
  // other callers, and adds no state.
  struct Made : Node {
    Made(RstRead* input, uint32_t e) : Node(input, e) {}
  };
  return rst_create_end(static_cast<RstRead*>(new (std::nothrow) Made(node, edge)), guard);
}

// A family's create: the angle picks the node.
template <class N90, class N270>
RstRead* create_family(RstRead* node, int32_t angle, uint32_t edge, Family f, const char* text,
                       uint32_t (*edge_used)(uint32_t)) {
  angle = rst_normalize_angle(angle);
  RstCreateGuard guard(node);
  // The null test comes first because the header is read from *node. Unlike in create_node, both
  // refusals share one text.
  if (!node || !takes(RstHeader(*node), angle, edge, f)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  // The limits were checked on the edge asked for; only now is it rounded. A 1-bit edge of 20
  // passes 8 to 32 and the node is made with 16.
  edge = edge_used(edge);
  return rst_create_end(angle == 90 ? N90::create(node, edge) : N270::create(node, edge), guard);
}

uint32_t same_edge(uint32_t edge) { return edge; }

// The word sizes of the 1-bit tile moves.
uint32_t word_edge(uint32_t edge) { return edge < 12 ? 8 : edge < 24 ? 16 : 32; }

}  // namespace

// The class name is also turned into both report texts, so renaming a class changes what it
// reports.
#define RST_ROTATE90_BLOCK_NODE(Class, F)                                             \
  RstRead* Class::create(RstRead* node, uint32_t edge) {                              \
    return create_node<Class>(node, edge, F, #Class "::create", #Class "::create()"); \
  }

RST_ROTATE90_BLOCK_NODE(RstRotate90Block_1_90, k1)
RST_ROTATE90_BLOCK_NODE(RstRotate90Block_1_270, k1)
RST_ROTATE90_BLOCK_NODE(RstRotate90Block_8_90, k8)
RST_ROTATE90_BLOCK_NODE(RstRotate90Block_8_270, k8)
RST_ROTATE90_BLOCK_NODE(RstRotate90Block_24_90, k24)
RST_ROTATE90_BLOCK_NODE(RstRotate90Block_24_270, k24)

#undef RST_ROTATE90_BLOCK_NODE

bool RstRotate90Block_1::accepts(const RstHeader& header, int32_t angle, uint32_t edge) {
  return takes(header, angle, edge, k1);
}

bool RstRotate90Block_8::accepts(const RstHeader& header, int32_t angle, uint32_t edge) {
  return takes(header, angle, edge, k8);
}

bool RstRotate90Block_24::accepts(const RstHeader& header, int32_t angle, uint32_t edge) {
  return takes(header, angle, edge, k24);
}

RstRead* RstRotate90Block_1::create(RstRead* node, int32_t angle, uint32_t edge) {
  return create_family<RstRotate90Block_1_90, RstRotate90Block_1_270>(
      node, angle, edge, k1, "RstRotate90Block_1::create()", word_edge);
}

RstRead* RstRotate90Block_8::create(RstRead* node, int32_t angle, uint32_t edge) {
  return create_family<RstRotate90Block_8_90, RstRotate90Block_8_270>(
      node, angle, edge, k8, "RstRotate90Block_8::create()", same_edge);
}

RstRead* RstRotate90Block_24::create(RstRead* node, int32_t angle, uint32_t edge) {
  return create_family<RstRotate90Block_24_90, RstRotate90Block_24_270>(
      node, angle, edge, k24, "RstRotate90Block_24::create()", same_edge);
}

bool rst_block_rotation_accepts(const RstHeader& header, int32_t angle, uint32_t edge) {
  return RstRotate90Block_1::accepts(header, angle, edge) ||
         RstRotate90Block_8::accepts(header, angle, edge) ||
         RstRotate90Block_24::accepts(header, angle, edge);
}

RstRead* RstRotate90Block::create(RstRead* node, int32_t angle) {
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstRotate90Block::create()");
    return nullptr;
  }
  RstCreateGuard guard(node);
  // The depth decides the edge: 200 is beyond the 1-bit limit of 32 and would send such an image
  // to the line rotators.
  const RstHeader h(*node);
  return rst_create_end(create(node, angle, h.bits_per_sample == 1 ? 32u : 200u), guard);
}

RstRead* RstRotate90Block::create(RstRead* node, int32_t angle, uint32_t edge) {
  angle = rst_normalize_angle(angle);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstRotate90Block::create()");
    return nullptr;
  }
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  RstRead* made;
  // The families differ in bits or samples, so at most one accepts and the order of the tests does
  // not matter.
  if (RstRotate90Block_1::accepts(h, angle, edge)) {
    made = RstRotate90Block_1::create(node, angle, edge);
  } else if (RstRotate90Block_8::accepts(h, angle, edge)) {
    made = RstRotate90Block_8::create(node, angle, edge);
  } else if (RstRotate90Block_24::accepts(h, angle, edge)) {
    made = RstRotate90Block_24::create(node, angle, edge);
  } else {
    // Takes half turns, a turn of 0, other depths and edges out of range. An edge of 40 on a 1-bit
    // image is therefore served here, while RstRotate90Block_1::create refuses it.
    made = RstRotate90::create(node, angle, false);
  }
  return rst_create_end(made, guard);
}
