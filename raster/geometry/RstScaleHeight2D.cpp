#include "raster/geometry/RstScaleHeight2D.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleTaps.h"
#include "raster/geometry/RstScaleWidth2D.h"

namespace {

constexpr int kTaps = 3;

}  // namespace

RstRead* RstScaleHeight2D::create(RstRead* input, uint32_t height) {
  return rst_scale_height_create(input, height, "RstScaleHeight2D::create()", [&] {
    return new (std::nothrow) RstScaleHeight2D(input, height);
  });
}

RstScaleHeight2D::RstScaleHeight2D(RstRead* input, uint32_t height)
    : RstScaleHeight(input, height) {}

bool RstScaleHeight2D::initiate() {
  if (!window_.allocate(kTaps, line_bytes_, 1, source_height_)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeight2D::RstScaleHeight2D()");
    return false;
  }
  prime_window();
  if (!primed_) {
    rst_report(RST_STATUS_BAD_LINK, "RstScaleHeight2D::initiate()");
    return false;
  }
  return true;
}

void RstScaleHeight2D::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = static_cast<int32_t>(step_ / 2 + 4096);
  primed_ = false;
  if (!window_.allocated()) return;
  window_.clear();
  primed_ = window_.move_to(0, link());
}

unsigned RstScaleHeight2D::read(void* line) {
  if (!deliver() || !primed_) return 0;
  // In 64 bits: the position after the last line may pass 2^31.
  const int64_t p = position_ + int64_t{lines_delivered_ - 1} * step_;
  if (!window_.move_to((p >> 12) - 1, link())) return 0;
  int32_t w[kTaps];
  RstScaleWidth2D::weights(static_cast<int32_t>(p & 4095), w);
  rst_scale_blend_lines<kTaps>(window_.lines(), w, line_bytes_, static_cast<uint8_t*>(line));
  return line_bytes_;
}
