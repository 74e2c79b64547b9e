/*
 * Computes box means from running sums. The channel dispatch builds an instance for the input's
 * sample count, and its initiate allocates one 32-bit sum per byte of a margin-extended row. Both
 * read and skip go through step, which keeps those sums equal to the total of the window's rows;
 * read then slides a second total across them. The sums and the ring buffer must therefore move
 * together, one row at a time.
 */
#include "raster/filters/RstAverageFilter.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

// A window the sums can hold: its area times 255, plus half the area for
// rounding, fits an unsigned 32-bit total.
bool window_ok(const RstFilterWindow& w) {
  // Widening before the multiplication keeps a huge width x height from wrapping to a small area.
  // At 2^24 pixels the largest total is 4278190080 + 8388608 = 4286578688, just under 2^32.
  return w.valid() && uint64_t{w.width} * w.height <= (uint64_t{1} << 24);
}

}  // namespace

RstRead* RstAverageFilter::create(RstRead* input, const RstFilterWindow& window,
                                  const uint8_t* fill) {
  return rst_create_filter_by_channels<RstAverageFilterN>(
      input, window_ok(window), "RstAverageFilter::create()", window, fill);
}

template <uint32_t N>
RstRead* RstAverageFilterN<N>::create(RstRead* input, const RstFilterWindow& window,
                                      const uint8_t* fill) {
  constexpr const char* kText = "RstAverageFilterN::create()";
  RstCreateGuard guard(input);
  if (!input || !window_ok(window)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (window.width == 1 && window.height == 1) return rst_create_end(input, guard);
  const RstHeader h(*input);
  if (h.colormap || h.encode_type != RstEncodeType::kRaw || h.bits_per_sample != 8 ||
      h.samples_per_pixel != N || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstAverageFilterN<N>(input, window, fill), guard);
}

template <uint32_t N>
bool RstAverageFilterN<N>::initiate() {
  if (!RstFilter<N>::initiate()) return false;
  sum_count_ = this->ring_->line_length();
  sums_.reset(new (std::nothrow) uint32_t[std::max(sum_count_, 1u)]());
  if (!sums_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstAverageFilterN::initiate()");
    return false;
  }
  return true;
}

template <uint32_t N>
void RstAverageFilterN<N>::add_line(unsigned row, unsigned first, unsigned count) {
  if (row >= window_.height || first >= sum_count_) return;
  const uint8_t* in = this->row(row);
  // Clipping against what is left after `first` keeps a large count from overflowing the end.
  const unsigned end = first + std::min(count, sum_count_ - first);
  for (unsigned k = first; k < end; ++k) sums_[k] += in[k];
}

template <uint32_t N>
bool RstAverageFilterN<N>::step() {
  if (this->output_row_ >= this->height_) return false;
  uint32_t* sums = sums_.get();
  const uint32_t n = sum_count_;
  if (this->output_row_ == 0) {
    if (!this->ring_->advance()) return false;
    std::fill(sums, sums + n, 0u);
    for (uint32_t r = 0; r < window_.height; ++r) add_line(r, 0, n);
  } else {
    // Row 0 has to leave the sums before the ring advances, because afterwards it is no longer in
    // the window.
    const uint8_t* oldest = this->row(0);
    for (uint32_t k = 0; k < n; ++k) sums[k] -= oldest[k];
    if (!this->ring_->advance()) {
      // The window is out of step with the sums until reset.
      this->output_row_ = this->height_;
      return false;
    }
    add_line(window_.height - 1, 0, n);
  }
  ++this->output_row_;
  return true;
}

template <uint32_t N>
unsigned RstAverageFilterN<N>::read(void* line) {
  if (!step()) return 0;
  uint8_t* out = static_cast<uint8_t*>(line);
  const uint32_t* sums = sums_.get();
  const uint32_t area = window_.width * window_.height;
  // For a 3 x 3 window half is 4: a total of 13 gives 17 / 9 = 1, and 14 gives 18 / 9 = 2.
  const uint32_t half = area / 2;
  const uint32_t w = this->width_;
  uint32_t total[N] = {};
  for (uint32_t i = 0; i < window_.width; ++i) {
    for (uint32_t c = 0; c < N; ++c) total[c] += sums[i * N + c];
  }
  // A running total along the row: the column entering on the right in,
  // the one leaving on the left out.
  for (uint32_t x = 0; x < w; ++x) {
    for (uint32_t c = 0; c < N; ++c) {
      out[x * N + c] = static_cast<uint8_t>((total[c] + half) / area);
      // The difference may wrap below zero, but unsigned arithmetic still leaves the right total.
      // Nothing enters after the last pixel, where the index would start at sum_count_, past the
      // end.
      if (x + 1 < w) total[c] += sums[(x + window_.width) * N + c] - sums[x * N + c];
    }
  }
  return w * N;
}

template <uint32_t N>
unsigned RstAverageFilterN<N>::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && step()) ++done;
  return done;
}

template class RstAverageFilterN<1>;
template class RstAverageFilterN<3>;
template class RstAverageFilterN<4>;
