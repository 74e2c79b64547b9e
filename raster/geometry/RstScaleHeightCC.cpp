#include "raster/geometry/RstScaleHeightCC.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleTaps.h"
#include "raster/geometry/RstScaleWidthCC.h"

namespace {

constexpr int kTaps = 4;

}  // namespace

RstRead* RstScaleHeightCC::create(RstRead* input, uint32_t height) {
  return rst_scale_height_create(input, height, "RstScaleHeightCC::create()", [&] {
    return new (std::nothrow) RstScaleHeightCC(input, height);
  });
}

RstScaleHeightCC::RstScaleHeightCC(RstRead* input, uint32_t height)
    : RstScaleHeight(input, height) {}

bool RstScaleHeightCC::initiate() {
  if (!window_.allocate(kTaps, line_bytes_, 2, source_height_)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightCC::RstScaleHeightCC()");
    return false;
  }
  prime_window();
  if (!primed_) {
    rst_report(RST_STATUS_BAD_LINK, "RstScaleHeightCC::initiate()");
    return false;
  }
  return true;
}

void RstScaleHeightCC::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = static_cast<int32_t>(step_ / 2 + 6144);
  primed_ = false;
  if (!window_.allocated()) return;
  window_.clear();
  primed_ = window_.move_to(0, link());
}

unsigned RstScaleHeightCC::read(void* line) {
  if (!deliver() || !primed_) return 0;
  // In 64 bits: the position after the last line may pass 2^31.
  const int64_t p = position_ + int64_t{lines_delivered_ - 1} * step_;
  if (!window_.move_to((p >> 12) - 1, link())) return 0;
  int32_t w[kTaps];
  RstScaleWidthCC::weights(static_cast<int32_t>(p & 4095), w);
  rst_scale_blend_lines<kTaps>(window_.lines(), w, line_bytes_, static_cast<uint8_t*>(line));
  return line_bytes_;
}
