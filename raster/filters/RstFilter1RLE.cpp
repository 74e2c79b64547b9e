#include "raster/filters/RstFilter1RLE.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/pixelops/RstPixelNotRLE.h"
#include "raster/pixelops/RstRLELineEx.h"

namespace {

bool format_ok(const RstHeader& h) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned &&
         h.encode_type == RstEncodeType::kRunLength;
}

// The checks of both creates: -2 for a null input or n of 0 (or beyond any
// image), -3 for another format.
bool inputs_ok(RstRead* input, int n, const char* text) {
  if (!input || n <= 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return false;
  }
  if (!format_ok(RstHeader(*input))) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

}  // namespace

RstFilter1RLE::RstFilter1RLE(RstRead* input, uint32_t n, int32_t shift)
    : RstProcess(input), line_bytes_(input->line_bytes()), shift_(shift) {
  const RstHeader h(*input);
  height_ = h.height;
  width_ = h.width;
  // A window taller than the image holds every row of it for every output
  // row, as a window of the image's height does.
  n_ = std::min(n, std::max(height_, 1u));
  window_lines_ = 2 * n_ + 1;
  // Room for the input's lines and for any run list of the width, in whole
  // pairs; the node's lines are of the same size.
  const uint64_t room =
      (std::max<uint64_t>(line_bytes_, rle_line_bytes(width_)) + 7) & ~uint64_t{7};
  buffer_bytes_ = static_cast<uint32_t>(std::min<uint64_t>(room, uint64_t{1} << 31));
}

bool RstFilter1RLE::initiate() {
  constexpr const char* kText = "RstFilter1RLE::initiate()";
  const uint64_t words = buffer_bytes_ / 4;
  const uint64_t total = words * window_lines_;
  if (buffer_bytes_ > RstHeader::kMaxLineBytes || total > (uint64_t{1} << 32)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  store_.reset(new (std::nothrow) int32_t[total]);
  window_.reset(new (std::nothrow) int32_t*[window_lines_]);
  scratch_.reset(new (std::nothrow) int32_t[words]);
  if (!store_ || !window_ || !scratch_) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  if (!fill_window()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return false;
  }
  return true;
}

bool RstFilter1RLE::enter(uint32_t k) {
  int32_t* runs = window_[k];
  if (link()->read(runs) == 0) return false;
  const int32_t w = static_cast<int32_t>(std::min<uint32_t>(width_, INT32_MAX));
  RstRLELineEx line(runs, w, 0, buffer_bytes_);
  if (shift_ <= -w) {
    make_empty(k);  // narrowed past the line: nothing is left
  } else if (shift_ >= w) {
    if (w > 1) {
      line.sifht_x(w - 1);  // widened over the whole line
    } else {
      RstRLELineEx::mend(runs, buffer_bytes_, width_);
    }
  } else {
    line.sifht_x(shift_);
  }
  return true;
}

bool RstFilter1RLE::fill_window() {
  for (uint32_t k = 0; k < window_lines_; ++k)
    window_[k] = store_.get() + uint64_t{k} * (buffer_bytes_ / 4);
  for (uint32_t k = 0; k <= n_; ++k) make_empty(k);
  window_ok_ = false;
  for (uint32_t k = n_ + 1; k < window_lines_; ++k) {
    if (k - n_ - 1 < height_) {
      if (!enter(k)) return false;
    } else {
      make_empty(k);
    }
  }
  window_ok_ = true;
  return true;
}

bool RstFilter1RLE::advance_window() {
  int32_t* oldest = window_[0];
  std::copy(window_.get() + 1, window_.get() + window_lines_, window_.get());
  window_[window_lines_ - 1] = oldest;
  const uint32_t bottom = window_lines_ - 1;
  if (uint64_t{n_} + rows_advanced_ < height_) {
    if (!enter(bottom)) {
      window_ok_ = false;
      return false;
    }
  } else {
    make_empty(bottom);
  }
  ++rows_advanced_;
  return true;
}

unsigned RstFilter1RLE::read(void* line) {
  if (!window_ok_ || rows_advanced_ >= height_ || !advance_window()) return 0;
  return combine(static_cast<uint8_t*>(line));
}

unsigned RstFilter1RLE::skip(unsigned k) {
  if (k == 0 || !window_ok_) return 0;
  k = std::min(k, height_ - rows_advanced_);
  if (k < window_lines_) {
    for (unsigned i = 0; i < k; ++i) {
      if (!advance_window()) return i;
    }
    return k;
  }
  // Far ahead: the input passes over the rows no window will hold, then the
  // window is refilled with the rows around the last row skipped.
  const unsigned passed = k - window_lines_;
  if (passed > 0 && link()->skip(passed) != passed) {
    window_ok_ = false;
    return 0;
  }
  rows_advanced_ += passed;
  for (unsigned i = 0; i < window_lines_; ++i) {
    if (!advance_window()) return passed + i;
  }
  return k;
}

void RstFilter1RLE::reset() {
  rows_advanced_ = 0;
  link()->reset();
  fill_window();
}

unsigned RstFilter1RLE::merge(uint8_t* line, bool (RstRLELine::*op)(RstRLELine&, RstRLELine&)) {
  int32_t* out = reinterpret_cast<int32_t*>(line);
  // 2n merges alternate between the scratch line and the caller's line; an
  // even count ends in the caller's.
  RstRLELine target;
  int32_t* previous = window_[0];
  for (uint32_t k = 1; k < window_lines_; ++k) {
    int32_t* to = (k % 2 == 1) ? scratch_.get() : out;
    RstRLELine left(previous, 0, buffer_bytes_);
    RstRLELine right(window_[k], 0, buffer_bytes_);
    target.set(to, 0, buffer_bytes_);
    (target.*op)(left, right);
    previous = to;
  }
  const uint32_t most = buffer_bytes_ / 8 - 1;
  uint32_t runs = 0;
  while (runs < most && out[2 * runs] >= 0) ++runs;
  return (runs + 1) * 8;
}

unsigned RstExpansionFilter1RLE::combine(uint8_t* line) {
  return merge(line, &RstRLELine::assign_or);
}

unsigned RstShrinkFilter1RLE::combine(uint8_t* line) {
  return merge(line, &RstRLELine::assign_and);
}

RstRead* RstExpansionFilter1RLE::create(RstRead* input, int n) {
  constexpr const char* kText = "RstExpansionFilter1RLE::create()";
  RstCreateGuard guard(input);
  if (!inputs_ok(input, n, kText)) return nullptr;
  return rst_create_end(
      new (std::nothrow) RstExpansionFilter1RLE(input, static_cast<uint32_t>(n), n), guard);
}

RstRead* RstShrinkFilter1RLE::create(RstRead* input, int n) {
  constexpr const char* kText = "RstShrinkFilter1RLE::create()";
  RstCreateGuard guard(input);
  if (!inputs_ok(input, n, kText)) return nullptr;
  if (RstHeader(*input).color_type != RstColorType::gray()) {
    return rst_create_end(
        new (std::nothrow) RstShrinkFilter1RLE(input, static_cast<uint32_t>(n), -n), guard);
  }
  // Gray: 1 is white. The complement is dilated, so that everything outside
  // the image counts as set and the border is not eroded.
  RstRead* inverted = RstPixelNotRLE::create(input);
  if (!inverted) return nullptr;
  RstNodeHolder<RstRead> held_inverted(inverted);
  RstRead* grown = RstExpansionFilter1RLE::create(inverted, n);
  if (!grown) return nullptr;
  held_inverted.release();
  RstNodeHolder<RstRead> held_grown(grown);
  RstRead* result = RstPixelNotRLE::create(grown);
  if (!result) return nullptr;
  held_grown.release();
  return rst_create_end(result, guard);
}
