/*
 * Replaces pixels by counting matches in two passes per row. Creation accepts only raw 8-bit
 * single-sample lines, and initiate sizes the flag row to the ring buffer's margin-extended lines.
 * For each output row, read advances the window, folds its rows into one flag per column, then
 * slides a count of flagged columns along the row.
 */
#include "raster/filters/RstExpansionFilter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstExpansionFilter::create(RstRead* input, const RstFilterWindow& window,
                                    const uint8_t* fill, uint8_t value, uint8_t replacement) {
  constexpr const char* kText = "RstExpansionFilter::create()";
  RstCreateGuard guard(input);
  if (!input || window.width < 2 || window.height < 2 || !window.valid()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.encode_type != RstEncodeType::kRaw || h.bits_per_sample != 8 || h.samples_per_pixel != 1 ||
      !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(
      new (std::nothrow) RstExpansionFilter(input, window, fill, value, replacement), guard);
}

bool RstExpansionFilter::initiate() {
  if (!RstFilter<1>::initiate()) return false;
  hits_.reset(new (std::nothrow) uint8_t[std::max(ring_->line_length(), 1u)]);
  if (!hits_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstExpansionFilter::initiate()");
    return false;
  }
  return true;
}

unsigned RstExpansionFilter::read(void* line) {
  if (!advance()) return 0;
  const uint32_t columns = ring_->line_length();
  uint8_t* hits = hits_.get();
  // A column of the window holds the value when any of its rows does.
  const uint8_t* first = row(0);
  // Flags must be exactly 0 or 1, since they are summed below.
  for (uint32_t k = 0; k < columns; ++k) hits[k] = first[k] == value_;
  for (uint32_t r = 1; r < window_.height; ++r) {
    const uint8_t* in = row(r);
    for (uint32_t k = 0; k < columns; ++k) hits[k] |= in[k] == value_;
  }
  // A running count of the hit columns under the window of each output.
  const uint8_t* centre = row(window_.origin_y) + window_.origin_x;
  uint8_t* out = static_cast<uint8_t*>(line);
  uint32_t count = 0;
  // Loads all but the last column of the first window: at width 3, hits[0] and hits[1]. Then x = 0
  // adds hits[2] before the test and drops hits[0] after it.
  for (uint32_t i = 0; i + 1 < window_.width; ++i) count += hits[i];
  for (uint32_t x = 0; x < width_; ++x) {
    count += hits[x + window_.width - 1];
    out[x] = count != 0 ? replacement_ : centre[x];
    count -= hits[x];
  }
  return width_;
}
