/*
 * Turns images by multiples of 90 degrees. The nodes defined here hold the whole input: initiate()
 * reads all lines into one buffer, exchanges width and height for a quarter turn and releases the
 * upstream chain, after which reads merely pick pixels from the buffer. Those reads depend on two
 * sets of sizes, the input's, saved by the constructor, and the output's, in header_ after the
 * exchange. The factories narrow the choice in steps, from the general entry through the depth to
 * one class per depth and angle, while run-length input and suitable block rotations go to nodes
 * of their own.
 */
#include "raster/geometry/RstRotate90.h"

#include <cstring>
#include <new>

#include "raster/core/BitReverseOutput.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/geometry/RstImageBytes.h"
#include "raster/geometry/RstRotate90Block.h"
#include "raster/geometry/RstRotate90RLE.h"

int32_t rst_normalize_angle(int32_t angle) {
  // In C++ the remainder takes the sign of the dividend: -90 gives -90 here and becomes 270 below,
  // while 450 gives 90. The result is 0 to 359.
  const int32_t r = angle % 360;
  return r < 0 ? r + 360 : r;
}

// ------------------------------------------------------------------ base

RstRotate90::RstRotate90(RstRead* input, int32_t angle) : RstProcess(input), angle_(angle) {
  // The input's sizes are saved apart from header_, since header_ is later exchanged to describe
  // the output while the buffer keeps the input's layout.
  input->header(header_);
  in_lines_ = header_.height;
  in_width_ = header_.width;
  const uint64_t l = header_.raw_line_bytes();
  // Zero marks a line too long to handle; initiate() refuses it.
  in_line_bytes_ = l <= RstHeader::kMaxLineBytes ? static_cast<uint32_t>(l) : 0;
}

RstRotate90::~RstRotate90() = default;

unsigned RstRotate90::line_bytes() {
  const uint64_t l = header_.raw_line_bytes();
  return l <= RstHeader::kMaxLineBytes ? static_cast<unsigned>(l) : 0;
}

unsigned RstRotate90::skip(unsigned n) {
  const uint32_t left = header_.height > current_line_ ? header_.height - current_line_ : 0;
  if (n > left) n = left;
  // Moving the counter is enough, because each output line is computed from its number alone.
  current_line_ += n;
  return n;
}

// Must run just once per node: a second call would exchange the sizes back.
bool RstRotate90::set_output_line_bytes() {
  if (angle_ != 180) {
    const uint32_t w = header_.width;
    header_.width = header_.height;
    header_.height = w;
  }
  const uint64_t out = header_.raw_line_bytes();
  if (out > RstHeader::kMaxLineBytes) return false;
  out_line_bytes_ = static_cast<uint32_t>(out);
  return true;
}

bool RstRotate90::initiate() {
  const uint32_t l = in_line_bytes_;
  // The input may write up to its own line size into the last line.
  const unsigned input_bytes = link()->line_bytes();
  // An input that may write 12 bytes for a line of 10 needs 2 spare bytes. Earlier lines can spill
  // into the next one, because the next read overwrites the spill.
  const uint64_t slack = input_bytes > l ? input_bytes - l : 0;
  uint64_t bytes = 0;
  // The order matters: the sizes in header_ are exchanged only after the image size has been
  // accepted.
  if (l == 0 || !rst_image_bytes(in_lines_, l, slack, bytes) || !set_output_line_bytes()) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRotate90::initiate()");
    return false;
  }
  image_.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
  if (!image_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRotate90::initiate()");
    return false;
  }
  held_bytes_ = bytes;
  for (uint32_t y = 0; y < in_lines_; ++y) {
    // The 64-bit product keeps the offset right for images over 4 GB. A short line counts as a
    // failure, not as the end of the image.
    if (link()->read(image_.get() + uint64_t{y} * l) != l) {
      // Zero here makes later reads return 0 instead of delivering a partly filled image.
      out_line_bytes_ = 0;
      rst_report(RST_STATUS_BAD_LINK, "RstRotate90::initiate()");
      return false;
    }
  }
  // Every line is held: the upstream chain goes now, before the first line
  // is delivered.
  end_links();
  return true;
}

namespace {

// kBpp is the size of a pixel in bytes. Pixels move as whole units, so the samples inside one keep
// their order. The output line has h pixels for a quarter turn and w for a half turn.
template <unsigned kBpp>
void rotate_line(uint8_t* out, const uint8_t* image, uint64_t l, uint32_t w, uint32_t h,
                 int32_t angle, uint32_t y) {
  switch (angle) {
    case 90: {  // pixel j is input pixel (y, H - 1 - j)
      // Starts in the bottom row and climbs one input line per pixel: a 3 x 2 image turned by 90
      // degrees begins with input pixels (0, 1) and (0, 0).
      const uint8_t* src = image + uint64_t{h - 1} * l + uint64_t{y} * kBpp;
      for (uint32_t j = 0; j < h; ++j, src -= l, out += kBpp) std::memcpy(out, src, kBpp);
      break;
    }
    case 180: {  // pixel j is input pixel (W - 1 - j, H - 1 - y)
      const uint8_t* src = image + uint64_t{h - 1 - y} * l + uint64_t{w - 1} * kBpp;
      for (uint32_t j = 0; j < w; ++j, src -= kBpp, out += kBpp) std::memcpy(out, src, kBpp);
      break;
    }
    default: {  // 270: pixel j is input pixel (W - 1 - y, j)
      const uint8_t* src = image + uint64_t{w - 1 - y} * kBpp;
      for (uint32_t j = 0; j < h; ++j, src += l, out += kBpp) std::memcpy(out, src, kBpp);
      break;
    }
  }
}

}  // namespace

unsigned RstRotate90::read_bytes(void* line, unsigned bpp) {
  // Covers both the end of the image and a failed initiate().
  if (current_line_ >= header_.height || out_line_bytes_ == 0) return 0;
  const uint32_t y = current_line_++;
  auto* out = static_cast<uint8_t*>(line);
  // Any bpp other than 1 or 3 is handled as 4.
  if (bpp == 1) {
    rotate_line<1>(out, image_.get(), in_line_bytes_, in_width_, in_lines_, angle_, y);
  } else if (bpp == 3) {
    rotate_line<3>(out, image_.get(), in_line_bytes_, in_width_, in_lines_, angle_, y);
  } else {
    rotate_line<4>(out, image_.get(), in_line_bytes_, in_width_, in_lines_, angle_, y);
  }
  return out_line_bytes_;
}

// ------------------------------------------------------------- 1-bit reads

namespace {

// Output line of a quarter turn: pixel j is bit `mask` of byte column `col`
// of input line row(j) = first + j x step (in lines).
void column_to_line(uint8_t* out, const uint8_t* image, int64_t first_row, int64_t step, uint64_t l,
                    uint32_t h, uint32_t col, uint8_t mask) {
  const uint8_t* src = image + first_row * static_cast<int64_t>(l) + col;
  // Signed, because the 90 degree turn walks up the image with a step of -1.
  const int64_t stride = step * static_cast<int64_t>(l);
  uint32_t j = 0;
  for (; j + 8 <= h; j += 8) {
    unsigned b = 0;
    for (int k = 0; k < 8; ++k, src += stride) b = (b << 1) | ((*src & mask) != 0);
    *out++ = static_cast<uint8_t>(b);
  }
  // The remaining pixels go to the high end of the last byte: with h = 10, two bits are gathered
  // and shifted left by 6, which leaves zero padding.
  if (j < h) {
    unsigned b = 0;
    int k = 0;
    for (; j < h; ++j, ++k, src += stride) b = (b << 1) | ((*src & mask) != 0);
    *out = static_cast<uint8_t>(b << (8 - k));
  }
}

}  // namespace

unsigned RstRotate90_1_90::read(void* line) {
  if (current_line_ >= header_.height || out_line_bytes_ == 0) return 0;
  // Output line x is input column x read from bottom to top. Column 10 is byte 1 with mask 0x80 >>
  // 2 = 0x20.
  const uint32_t x = current_line_++;
  column_to_line(static_cast<uint8_t*>(line), image_.get(), int64_t{in_lines_} - 1, -1,
                 in_line_bytes_, in_lines_, x / 8, static_cast<uint8_t>(0x80 >> (x % 8)));
  return out_line_bytes_;
}

unsigned RstRotate90_1_270::read(void* line) {
  if (current_line_ >= header_.height || out_line_bytes_ == 0) return 0;
  const uint32_t x = in_width_ - 1 - current_line_++;
  column_to_line(static_cast<uint8_t*>(line), image_.get(), 0, 1, in_line_bytes_, in_lines_, x / 8,
                 static_cast<uint8_t>(0x80 >> (x % 8)));
  return out_line_bytes_;
}

unsigned RstRotate90_1_180::read(void* line) {
  if (current_line_ >= header_.height || out_line_bytes_ == 0) return 0;
  const uint32_t y = current_line_++;
  const uint32_t l = in_line_bytes_;
  const uint8_t* b = image_.get() + uint64_t{in_lines_ - 1 - y} * l;
  auto* out = static_cast<uint8_t*>(line);
  const auto& t = kRstBitReverseTable;
  // A half turn reverses the bytes of the line and the bits in each. With width 12, r is 4 and the
  // reversed last byte has its four pixels in the low half; they move up by 4 and the next byte's
  // reversed high half fills the rest. Whatever the input had in its padding is shifted out.
  const uint32_t r = in_width_ % 8;
  if (r == 0) {
    for (uint32_t k = 0; k < l; ++k) out[k] = t[b[l - 1 - k]];
  } else {
    // The reversed last byte starts with the tail bits: shift them out.
    for (uint32_t k = 0; k + 1 < l; ++k) {
      out[k] = static_cast<uint8_t>((t[b[l - 1 - k]] << (8 - r)) | (t[b[l - 2 - k]] >> r));
    }
    // The first input byte has no neighbour left to fill in, so the low 8 - r bits become zero
    // padding.
    out[l - 1] = static_cast<uint8_t>(t[b[0]] << (8 - r));
  }
  return out_line_bytes_;
}

// -------------------------------------------------------------- factories

namespace {

struct Depth {
  uint32_t bits;
  uint32_t samples;
};

// Both numbers must match exactly and the data must be raw, since the leaf reads address pixels
// directly in the buffer.
bool fits(const RstHeader& h, Depth d) {
  return h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == d.bits &&
         h.samples_per_pixel == d.samples;
}

// A leaf factory: -2 `null_text` for a null node, -3 `text` for an input that
// does not fit; otherwise the new node through the end step.
template <class Make>
RstRead* create_leaf(RstRead* node, Depth d, const char* null_text, const char* text, Make make) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, null_text);
    return nullptr;
  }
  if (!fits(RstHeader(*node), d)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // A failed allocation arrives here as null and goes through the same end step.
  return rst_create_end(static_cast<RstRead*>(make()), guard);
}

// A depth factory: the angle, the input's form, then the leaf of the angle.
template <class L90, class L180, class L270>
RstRead* create_depth(RstRead* node, int32_t angle, Depth d, const char* text) {
  // Null and angles that are no multiple of 90 are refused first. Angle 0 then returns the node
  // itself before its form is looked at, so an image of another depth passes through unchanged.
  angle = rst_normalize_angle(angle);
  if (!node || angle % 90 != 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (angle == 0) return node;
  RstCreateGuard guard(node);
  if (!fits(RstHeader(*node), d)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // The leaf's own create checks the form again, because it can also be called directly.
  RstRead* leaf = angle == 90    ? L90::create(node)
                  : angle == 180 ? L180::create(node)
                                 : L270::create(node);
  return rst_create_end(leaf, guard);
}

constexpr Depth k1{1, 1};
constexpr Depth k8{8, 1};
constexpr Depth k24{8, 3};
constexpr Depth k32{8, 4};

}  // namespace

// Defines one class's create(). The null report uses the class name with "::create", the misfit
// report the same with "::create()".
#define RST_ROTATE90_LEAF(Class, Bits)                                     \
  RstRead* Class::create(RstRead* node) {                                  \
    return create_leaf(node, Bits, #Class "::create", #Class "::create()", \
                       [&] { return new (std::nothrow) Class(node); });    \
  }

RST_ROTATE90_LEAF(RstRotate90_1_90, k1)
RST_ROTATE90_LEAF(RstRotate90_1_180, k1)
RST_ROTATE90_LEAF(RstRotate90_1_270, k1)
RST_ROTATE90_LEAF(RstRotate90_8_90, k8)
RST_ROTATE90_LEAF(RstRotate90_8_180, k8)
RST_ROTATE90_LEAF(RstRotate90_8_270, k8)
RST_ROTATE90_LEAF(RstRotate90_24_90, k24)
RST_ROTATE90_LEAF(RstRotate90_24_180, k24)
RST_ROTATE90_LEAF(RstRotate90_24_270, k24)
RST_ROTATE90_LEAF(RstRotate90_32_90, k32)
RST_ROTATE90_LEAF(RstRotate90_32_180, k32)
RST_ROTATE90_LEAF(RstRotate90_32_270, k32)

#undef RST_ROTATE90_LEAF

RstRead* RstRotate90_1::create(RstRead* node, int32_t angle) {
  return create_depth<RstRotate90_1_90, RstRotate90_1_180, RstRotate90_1_270>(
      node, angle, k1, "RstRotate90_1::create()");
}

RstRead* RstRotate90_8::create(RstRead* node, int32_t angle) {
  return create_depth<RstRotate90_8_90, RstRotate90_8_180, RstRotate90_8_270>(
      node, angle, k8, "RstRotate90_8::create()");
}

RstRead* RstRotate90_24::create(RstRead* node, int32_t angle) {
  return create_depth<RstRotate90_24_90, RstRotate90_24_180, RstRotate90_24_270>(
      node, angle, k24, "RstRotate90_24::create()");
}

RstRead* RstRotate90_32::create(RstRead* node, int32_t angle) {
  return create_depth<RstRotate90_32_90, RstRotate90_32_180, RstRotate90_32_270>(
      node, angle, k32, "RstRotate90_32::create()");
}

// ------------------------------------------------------------ entry point

RstRead* RstRotate90::create(RstRead* node, int32_t angle, bool block) {
  static const char* const kText = "RstRotate90::create()";
  // Normalised first, so that -90 and 270 choose the same class and 360 counts as no turn.
  angle = rst_normalize_angle(angle);
  if (!node || angle % 90 != 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (angle == 0) return node;
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  RstRead* made = nullptr;
  // Tested before the depth, because run-length data needs its own node whatever the other fields
  // say.
  if (h.encode_type == RstEncodeType::kRunLength) {
    made = RstRotate90RLE::create(node, angle);
  } else if (block && h.bits_per_sample == 1 && rst_block_rotation_accepts(h, angle, 32)) {
    // Taken only if the caller asked for blocks and the size test agrees; otherwise the image
    // falls through to the nodes that hold it whole.
    made = RstRotate90Block::create(node, angle);
  } else if (block && h.bits_per_sample == 8 && rst_block_rotation_accepts(h, angle, 200)) {
    made = RstRotate90Block::create(node, angle);
  } else if (h.bits_per_sample == 1 && h.encode_type == RstEncodeType::kRaw) {
    if (h.samples_per_pixel != 1) {
      rst_report(RST_STATUS_NOT_SUPPORTED, kText);
      return nullptr;
    }
    made = RstRotate90_1::create(node, angle);
  } else if (h.bits_per_sample == 8) {
    // Encoding is not tested on this path; the depth factory does it through fits() and refuses
    // input that is not raw.
    switch (h.samples_per_pixel) {
      case 1:
        made = RstRotate90_8::create(node, angle);
        break;
      case 3:
        made = RstRotate90_24::create(node, angle);
        break;
      case 4:
        made = RstRotate90_32::create(node, angle);
        break;
      default:
        rst_report(RST_STATUS_NOT_SUPPORTED, kText);
        return nullptr;
    }
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kText);
    return nullptr;
  }
  // made may be null if the chosen factory refused or could not allocate.
  return rst_create_end(made, guard);
}
