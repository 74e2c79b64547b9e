#include "raster/segment/RstAverageFilterForQuabe.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstLayerStages.h"

namespace {

constexpr const char* kText = "RstAverageFilterForQuabe::create()";

// The window with its origin where the mean places it: width / 2, height / 2.
RstFilterWindow centred(const RstFilterWindow& w) {
  return {w.width, w.height, w.width / 2, w.height / 2};
}

}  // namespace

RstRead* RstAverageFilterForQuabe::create(RstRead* input, const RstFilterWindow& window) {
  RstCreateGuard guard(input);
  // Every sum of the window, at most width x height x 255, fits 32 bits.
  if (!input || window.width == 0 || window.height == 0 ||
      uint64_t{window.width} * window.height * 255 >= (uint64_t{1} << 32)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (window.width == 1 && window.height == 1) return rst_create_end(input, guard);
  const RstHeader h(*input);
  if (!rst_plain_8bit(h, 1)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(
      static_cast<RstRead*>(new (std::nothrow) RstAverageFilterForQuabe(input, window)), guard);
}

RstAverageFilterForQuabe::RstAverageFilterForQuabe(RstRead* input, const RstFilterWindow& window)
    : RstAverageFilterN<1>(input, centred(window), nullptr),
      hw_(window.width / 2),
      hh_(window.height / 2) {}

bool RstAverageFilterForQuabe::step_sums() {
  // Window line k holds image row y - hh + k for output row y; column sums
  // index hw + x holds image column x.
  const uint32_t y = output_row_;
  if (y >= height_) return false;
  uint32_t* sums = sums_.get() + hw_;
  const uint32_t w = width_;
  const uint32_t wh = window_.height;
  if (y == 0) {
    if (!ring_->advance()) return false;
    std::fill(sums_.get(), sums_.get() + sum_count_, 0u);
    // Rows 0 .. min(h - hh, H) - 1 of the image: window lines hh ...
    const uint32_t last = std::min<uint64_t>(wh, uint64_t{hh_} + height_) - 1;
    for (uint32_t k = hh_; k <= last; ++k) {
      const uint8_t* in = row(k) + hw_;
      for (uint32_t x = 0; x < w; ++x) sums[x] += in[x];
    }
  } else {
    // Row y - 1 - hh leaves (when it is inside the image), row y - hh + h - 1
    // enters (when it is).
    if (y - 1 >= hh_) {
      const uint8_t* out = row(0) + hw_;
      for (uint32_t x = 0; x < w; ++x) sums[x] -= out[x];
    }
    if (!ring_->advance()) {
      // The sums are out of step with the window until reset.
      output_row_ = height_;
      return false;
    }
    if (uint64_t{y} + wh - 1 - hh_ < height_) {
      const uint8_t* in = row(wh - 1) + hw_;
      for (uint32_t x = 0; x < w; ++x) sums[x] += in[x];
    }
  }
  ++output_row_;
  return true;
}

unsigned RstAverageFilterForQuabe::read(void* line) {
  if (!step_sums()) return 0;
  const uint32_t y = output_row_ - 1;
  const uint32_t w = width_;
  // Rows of the window inside the image: max(0, y - hh) .. min(H - 1, y - hh + h - 1).
  const int64_t top = std::max<int64_t>(0, int64_t{y} - hh_);
  const int64_t bottom =
      std::min<int64_t>(int64_t{height_} - 1, int64_t{y} - hh_ + window_.height - 1);
  const uint32_t rows = static_cast<uint32_t>(bottom - top + 1);
  const uint32_t* sums = sums_.get() + hw_;
  uint8_t* out = static_cast<uint8_t*>(line);
  // The window of x covers image columns x - hw .. x - hw + ww - 1; the
  // running sum holds those inside the image. `reach` = ww - hw, above 0:
  // the window of x ends before column x + reach.
  const uint64_t reach = uint64_t{window_.width} - hw_;
  uint64_t total = 0;
  for (uint64_t c = 0; c < std::min<uint64_t>(reach, w); ++c) total += sums[c];
  for (uint32_t x = 0; x < w; ++x) {
    const uint64_t first = x >= hw_ ? x - hw_ : 0;
    const uint64_t end = std::min<uint64_t>(x + reach, w);
    const uint64_t n = (end - first) * rows;
    out[x] = static_cast<uint8_t>((total + n / 2) / n);
    // Moving to x + 1: column x + reach enters, column x - hw leaves.
    if (x + reach < w) total += sums[x + reach];
    if (x >= hw_) total -= sums[x - hw_];
  }
  return w;
}

unsigned RstAverageFilterForQuabe::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && step_sums()) ++done;
  return done;
}
