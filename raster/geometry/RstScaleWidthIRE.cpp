#include "raster/geometry/RstScaleWidthIRE.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

template <class Make>
RstRead* create_depth(RstRead* node, uint32_t factor, RstScaleDepth depth, const char* text,
                      Make make) {
  return rst_scale_create(
      node, factor, text, [&](const RstHeader&) { return factor == 1; },
      [&](const RstHeader& h) {
        if (rst_scale_depth(h) != depth) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        RstHeader out = h;
        const uint64_t width = uint64_t{h.width} * factor;
        out.width = static_cast<uint32_t>(width);
        if (h.width == 0 || width > UINT32_MAX || !out.line_fits()) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (!rst_scale_rows_fit(node, h)) return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        return rst_scale_made(make());
      });
}

// Sets bits [a, b) of `out` (b > a).
void set_bits(uint8_t* out, uint64_t a, uint64_t b) {
  const uint64_t first = a >> 3;
  const uint64_t last = (b - 1) >> 3;
  const auto head = static_cast<uint8_t>(0xFFu >> (a & 7));
  const auto tail = static_cast<uint8_t>(0xFF00u >> (((b - 1) & 7) + 1));
  if (first == last) {
    out[first] = static_cast<uint8_t>(out[first] | (head & tail));
    return;
  }
  out[first] = static_cast<uint8_t>(out[first] | head);
  if (last > first + 1) std::memset(out + first + 1, 0xFF, last - first - 1);
  out[last] = static_cast<uint8_t>(out[last] | tail);
}

}  // namespace

RstRead* RstScaleWidthIRE::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleWidthIRE::create()";
  return rst_scale_create(
      input, factor, kText, [&](const RstHeader&) { return factor == 1; },
      [&](const RstHeader& h) {
        switch (rst_scale_depth(h)) {
          case RstScaleDepth::kBit:
            return RstScaleWidthIRE1::create(input, factor);
          case RstScaleDepth::kGrey:
            return RstScaleWidthIRE8::create(input, factor);
          case RstScaleDepth::kRgb:
            return RstScaleWidthIRE24::create(input, factor);
          case RstScaleDepth::kRgba:
            return RstScaleWidthIRE32::create(input, factor);
          default:
            return rst_scale_refuse(RST_STATUS_BAD_LINK, kText);
        }
      });
}

RstRead* RstScaleWidthIRE1::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kBit, "RstScaleWidthIRE1::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIRE1(input, factor); });
}

RstRead* RstScaleWidthIRE8::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kGrey, "RstScaleWidthIRE8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIRE8(input, factor); });
}

RstRead* RstScaleWidthIRE24::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kRgb, "RstScaleWidthIRE24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIRE24(input, factor); });
}

RstRead* RstScaleWidthIRE32::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kRgba, "RstScaleWidthIRE32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIRE32(input, factor); });
}

RstScaleWidthIRE::RstScaleWidthIRE(RstRead* input, uint32_t factor)
    : RstScaleWidth(input, int64_t{RstHeader(*input).width} * factor), factor_(factor) {}

unsigned RstScaleWidthIRE::expand(void* line, uint32_t n) {
  if (!read_input(line)) return 0;
  auto* b = static_cast<uint8_t*>(line);
  const uint32_t f = factor_;
  // Pixel i goes to pixels i x f to i x f + f - 1; from the last pixel back,
  // no pixel is overwritten before it has been copied out.
  for (uint64_t i = source_width_; i-- > 0;) {
    uint8_t px[4];
    std::memcpy(px, b + i * n, n);
    uint8_t* dst = b + i * f * n;
    if (n == 1) {
      std::memset(dst, px[0], f);
    } else {
      for (uint32_t r = 0; r < f; ++r, dst += n) std::memcpy(dst, px, n);
    }
  }
  return output_line_bytes_;
}

bool RstScaleWidthIRE1::initiate() {
  row_bytes_ = (source_width_ + 7) / 8;
  if (factor_ > kMaxTableFactor) {
    copy_.reset(new (std::nothrow) uint8_t[row_bytes_]);
  } else {
    // One continuous bit stream: entry v holds the bits of v from the most
    // significant down, each repeated factor times, in bytes v x f to
    // v x f + f - 1.
    table_.reset(new (std::nothrow) uint8_t[256 * factor_]());
    if (table_) {
      uint8_t* t = table_.get();
      for (uint64_t v = 0; v < 256; ++v) {
        for (uint64_t bit = 0; bit < 8; ++bit) {
          if (v & (0x80u >> bit)) {
            set_bits(t, (v * 8 + bit) * factor_, (v * 8 + bit + 1) * factor_);
          }
        }
      }
    }
  }
  if (!table_ && !copy_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthIRE1::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleWidthIRE1::read(void* line) {
  if (!read_input(line)) return 0;
  auto* b = static_cast<uint8_t*>(line);
  const uint32_t f = factor_;
  const uint32_t r = source_width_ % 8;
  if (copy_) {
    // Large factors: each set source pixel becomes a range of f set bits.
    std::memcpy(copy_.get(), b, row_bytes_);
    std::memset(b, 0, output_line_bytes_);
    const uint8_t* src = copy_.get();
    for (uint64_t i = 0; i < source_width_; ++i) {
      if (src[i >> 3] & (0x80u >> (i & 7))) set_bits(b, i * f, (i + 1) * f);
    }
    return output_line_bytes_;
  }
  const uint8_t* t = table_.get();
  uint64_t k = row_bytes_;
  if (r != 0) {
    // The last byte keeps its r valid high bits; its entry gives the bytes
    // of r x f bits, the bits after them 0.
    --k;
    const uint8_t v = static_cast<uint8_t>(b[k] & (0xFF00u >> r));
    std::memcpy(b + k * f, t + uint64_t{v} * f, (r * f + 7) / 8);
  }
  // From the last whole byte back, each source byte is read before its
  // entry overwrites it.
  while (k-- > 0) std::memcpy(b + k * f, t + uint64_t{b[k]} * f, f);
  return output_line_bytes_;
}
