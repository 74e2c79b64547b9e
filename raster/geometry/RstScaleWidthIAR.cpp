#include "raster/geometry/RstScaleWidthIAR.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

template <class Make>
RstRead* create_depth(RstRead* node, uint32_t factor, uint32_t samples, bool check_colormap,
                      const char* text, Make make) {
  RstCreateGuard guard(node);
  if (!node || factor == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (factor == 1) {
    guard.commit();
    return node;
  }
  const RstHeader h(*node);
  if (factor > h.width || factor > RstScaleWidthIAR::kMaxFactor) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (h.bits_per_sample != 8 || h.samples_per_pixel != samples || (check_colormap && h.colormap) ||
      h.encode_type != RstEncodeType::kRaw || !h.line_fits() ||
      node->line_bytes() < h.raw_line_bytes()) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  return rst_create_end(static_cast<RstRead*>(make()), guard);
}

}  // namespace

RstRead* RstScaleWidthIAR::create(RstRead* input, uint32_t factor) {
  static const char* const kText = "RstScaleWidthIAR::create()";
  RstCreateGuard guard(input);
  if (!input || factor == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (factor == 1) {
    guard.commit();
    return input;
  }
  const RstHeader h(*input);
  if (factor > h.width) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  RstRead* made = nullptr;
  const bool plain = !h.colormap && h.encode_type == RstEncodeType::kRaw && h.bits_per_sample == 8;
  if (plain && h.samples_per_pixel == 1) {
    made = RstScaleWidthIAR8::create(input, factor);
  } else if (plain && h.samples_per_pixel == 3) {
    made = RstScaleWidthIAR24::create(input, factor);
  } else if (plain && h.samples_per_pixel == 4) {
    made = RstScaleWidthIAR32::create(input, factor);
  } else {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end_inner(made, guard);
}

RstRead* RstScaleWidthIAR8::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, 1, true, "RstScaleWidthIAR8::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR8(input, factor); });
}

RstRead* RstScaleWidthIAR24::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, 3, false, "RstScaleWidthIAR24::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR24(input, factor); });
}

RstRead* RstScaleWidthIAR32::create(RstRead* input, uint32_t factor) {
  return create_depth(input, factor, 4, false, "RstScaleWidthIAR32::create()",
                      [&] { return new (std::nothrow) RstScaleWidthIAR32(input, factor); });
}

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
  if (link()->read(line_.get()) != input_line_bytes_) return 0;
  const uint8_t* src = line_.get();
  auto* out = static_cast<uint8_t*>(line);
  const uint32_t f = factor_;
  const uint32_t half = f >> 1;
  for (uint32_t j = 0; j < target_width_; ++j, src += uint64_t{f} * n) {
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t sum = 0;
      for (uint32_t m = 0; m < f; ++m) sum += src[m * n + k];
      *out++ = static_cast<uint8_t>((sum + half) / f);
    }
  }
  return output_line_bytes_;
}
