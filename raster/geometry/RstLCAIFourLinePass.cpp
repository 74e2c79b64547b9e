/*
 * Produces one output line per read from a sliding window of four input rows. The read method
 * keeps the window filled and calls start, step or finish for the line's place in the image, then
 * emit writes it.
 */
#include "raster/geometry/RstLCAIFourLinePass.h"

#include <algorithm>

bool rst_lcai_input_ok(const RstHeader& h) {
  return h.bits_per_sample == 8 && h.samples_per_pixel == 1 && !h.colormap &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw;
}

bool RstLCAIFourLinePass::initiate_window(const char* text) {
  const RstHeader h(*link());
  width_ = static_cast<int32_t>(h.width);
  height_ = static_cast<int32_t>(h.height);
  in_bytes_ = std::max<unsigned>(link()->line_bytes(), h.width);
  rows_.reset(new (std::nothrow) uint8_t[uint64_t{4} * in_bytes_]());
  if (!rows_) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  point_window();
  return true;
}

// Needed again on reset, because reading rotates these pointers instead of copying rows.
void RstLCAIFourLinePass::point_window() {
  for (int i = 0; i < 4; ++i) row_[i] = rows_.get() + static_cast<size_t>(i) * in_bytes_;
}

void RstLCAIFourLinePass::reset() {
  link()->reset();
  produced_ = 0;
  failed_ = false;
  point_window();
  rewind();
}

// A short row sets failed_, and reads then return 0 until reset.
bool RstLCAIFourLinePass::fill(uint8_t* row) {
  if (link()->read(row) >= static_cast<unsigned>(width_)) return true;
  failed_ = true;
  return false;
}

unsigned RstLCAIFourLinePass::read(void* line) {
  const int32_t k = produced_;
  if (failed_ || k >= height_) return 0;
  if (k == 0) {
    for (uint8_t* row : row_) {
      if (!fill(row)) return 0;
    }
    start();
  } else if (k == 1) {
    step(false);
  } else if (k <= height_ - 3) {
    uint8_t* oldest = row_[0];
    row_[0] = row_[1];
    row_[1] = row_[2];
    row_[2] = row_[3];
    row_[3] = oldest;
    if (!fill(row_[3])) return 0;
    step(true);
  } else {
    finish(k == height_ - 2);
  }
  emit(static_cast<uint8_t*>(line));
  produced_ = k + 1;
  return static_cast<unsigned>(width_);
}
