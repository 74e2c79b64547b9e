/*
 * Scales the height by blending two neighbouring source lines per target line. initiate allocates
 * both lines and primes the window; read then turns the 12-bit fixed-point position into a window
 * line and a fraction, lets move_to bring the pair up to date, and blends. The input is read
 * strictly forwards.
 */
#include "raster/geometry/RstScaleHeightLI.h"

#include <cstring>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstScaleConventions.h"
#include "raster/geometry/RstScaleTaps.h"

RstRead* RstScaleHeightLI::create(RstRead* input, uint32_t height) {
  return rst_scale_height_create(input, height, "RstScaleHeightLI::create()", [&] {
    return new (std::nothrow) RstScaleHeightLI(input, height);
  });
}

RstScaleHeightLI::RstScaleHeightLI(RstRead* input, uint32_t height)
    : RstScaleHeight(input, height) {}

bool RstScaleHeightLI::initiate() {
  buffers_.reset(new (std::nothrow) uint8_t[2 * size_t{line_bytes_}]);
  if (!buffers_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstScaleHeightLI::initiate()");
    return false;
  }
  prime_window();
  if (!primed_) {
    rst_report(RST_STATUS_BAD_LINK, "RstScaleHeightLI::initiate()");
    return false;
  }
  return true;
}

void RstScaleHeightLI::prime_window() {
  step_ = source_height_ * 4096u / target_height_;
  position_ = static_cast<int32_t>(step_ / 2 + 2048);
  primed_ = false;
  if (!buffers_) return;
  upper_ = buffers_.get();
  lower_ = upper_ + line_bytes_;
  if (link()->read(lower_) != line_bytes_) return;
  lines_read_ = 2;
  primed_ = true;
}

bool RstScaleHeightLI::move_to(uint32_t k) {
  const uint32_t n = line_bytes_;
  if (k + 2 == lines_read_) return true;
  if (k + 1 == lines_read_) {
    std::swap(upper_, lower_);
    if (link()->read(lower_) != n) return false;
    ++lines_read_;
    return true;
  }
  if (k < lines_read_) return false;  // positions only grow
  if (k > lines_read_) {
    const uint32_t d = k - lines_read_;
    if (link()->skip(d) != d) return false;
    lines_read_ += d;
  }
  if (link()->read(upper_) != n || link()->read(lower_) != n) return false;
  lines_read_ += 2;
  return true;
}

unsigned RstScaleHeightLI::read(void* line) {
  if (!deliver() || !primed_) return 0;
  const uint32_t n = line_bytes_;
  auto* out = static_cast<uint8_t*>(line);
  const auto k = static_cast<uint32_t>(position_ >> 12);
  const uint32_t t = static_cast<uint32_t>(position_) & 4095;
  position_ += static_cast<int32_t>(step_);
  if (k < 1 || (k >= source_height_ && source_height_ < 2)) {
    // Above the centre of source line 0, or a one-line source.
    std::memcpy(out, lower_, n);
    return n;
  }
  if (k >= source_height_) {
    // Below the centre of the last source line: the lower line of the last
    // pair.
    if (!move_to(source_height_ - 1)) return 0;
    std::memcpy(out, lower_, n);
    return n;
  }
  if (!move_to(k)) return 0;
  const uint32_t u = 4096 - t;
  const uint8_t* a = upper_;
  const uint8_t* b = lower_;
  // The weights add up to 4096, so the result is at most 255 and needs no clamp.
  for (uint32_t i = 0; i < n; ++i)
    out[i] = static_cast<uint8_t>((a[i] * u + b[i] * t + 2048) >> 12);
  return n;
}
