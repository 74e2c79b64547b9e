/*
 * Shrinks 8-bit lines by replacing each run of source pixels with its mean. The creates refuse bad
 * factors and forms before a node is made; the constructor derives the target width and initiate()
 * allocates the one line buffer. Each member's read goes through average(), which pulls an input
 * line into that buffer and writes the reduced line from it, so initiate() must have succeeded
 * before the first read.
 */
#include "raster/geometry/RstScaleWidthIAR.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// The checks shared by the three per-depth creates; `make` runs only after they have passed.
template <class Make>
RstRead* create_depth(RstRead* node, uint32_t factor, RstScaleDepth depth, bool check_colormap,
                      const char* text, Make make) {
  return rst_scale_create(
      node, factor, text, [&](const RstHeader&) { return factor == 1; },
      [&](const RstHeader& h) {
        // A factor above the width would give a target width of 0 (9 / 10). It is tested before
        // the form, so a request wrong in both ways reports the argument.
        if (factor > h.width || factor > RstScaleWidthIAR::kMaxFactor) {
          return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, text);
        }
        if (rst_scale_depth(h) != depth || (check_colormap && h.colormap) || !h.line_fits() ||
            !rst_scale_rows_fit(node, h)) {
          return rst_scale_refuse(RST_STATUS_BAD_LINK, text);
        }
        return rst_scale_made(make());
      });
}

}  // namespace

RstRead* RstScaleWidthIAR::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleWidthIAR::create()";
  return rst_scale_create(
      input, factor, kText, [&](const RstHeader&) { return factor == 1; },
      [&](const RstHeader& h) {
        if (factor > h.width) return rst_scale_refuse(RST_STATUS_BAD_ARGUMENT, kText);
        return rst_scale_by_bytes<RstScaleWidthIAR8, RstScaleWidthIAR24, RstScaleWidthIAR32>(
            input, h, factor, kText);
      });
}

RstRead* RstScaleWidthIAR8::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kGrey, true, "RstScaleWidthIAR8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR8(input, factor); });
}

RstRead* RstScaleWidthIAR24::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kRgb, false, "RstScaleWidthIAR24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR24(input, factor); });
}

RstRead* RstScaleWidthIAR32::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, RstScaleDepth::kRgba, false, "RstScaleWidthIAR32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR32(input, factor); });
}

// The division drops the remainder: width 7 with factor 3 gives 2 target pixels, and source pixel
// 6 is never averaged.
RstScaleWidthIAR::RstScaleWidthIAR(RstRead* input, uint32_t factor)
    : RstScaleWidth(input, RstHeader(*input).width / factor), factor_(factor) {}

bool RstScaleWidthIAR::initiate() {
  line_.reset(new (std::nothrow) uint8_t[input_line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleWidthIAR::initiate()");
    return false;
  }
  return true;
}

unsigned RstScaleWidthIAR::average(void* line, uint32_t n) {
  // A short line gives no output at all, even where its first pixels would fill some targets.
  if (link()->read(line_.get()) != input_line_bytes_) return 0;
  const uint8_t* src = line_.get();
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t f = factor_;
  // Adding half the factor turns the truncating division into rounding half up: 1, 2, 3, 4 at
  // factor 4 sum to 10, and (10 + 2) / 4 = 3.
  const uint32_t half = f >> 1;
  if (f == 2) {
    // Halving, the usual resolution step: the rounded mean of two
    // neighbours, written so that the compiler keeps it in vector lanes.
    if (n == 1) {
      for (uint32_t j = 0; j < target_width_; ++j) {
        out[j] = static_cast<uint8_t>((src[2 * j] + src[2 * j + 1] + 1u) >> 1);
      }
    } else {
      for (uint32_t j = 0; j < target_width_; ++j, src += 2 * n, out += n) {
        for (uint32_t k = 0; k < n; ++k) {
          out[k] = static_cast<uint8_t>((src[k] + src[n + k] + 1u) >> 1);
        }
      }
    }
    return output_line_bytes_;
  }
  for (uint32_t j = 0; j < target_width_; ++j, src += uint64_t{f} * n) {
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t sum = 0;
      // Stepping by n stays within channel k: with n = 3 and factor 4, channel 1 sums bytes 1, 4,
      // 7 and 10.
      for (uint32_t m = 0; m < f; ++m) sum += src[m * n + k];
      *out++ = static_cast<uint8_t>((sum + half) / f);
    }
  }
  return output_line_bytes_;
}
