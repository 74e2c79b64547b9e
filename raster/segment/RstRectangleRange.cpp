/*
 * Keeps a first and a last column for each row and answers what a row covers as a half-open span.
 * Setters store values unchecked; clipping and ordering are judged on reading. A failed allocation
 * sets height_ to 0, so the row tests then reject every index.
 */
#include "raster/segment/RstRectangleRange.h"

#include <algorithm>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRectangleRange::RstRectangleRange(uint32_t width, uint32_t height)
    : width_(width), height_(height) {
  try {
    first_columns_.assign(height, 0);
    last_columns_.assign(height, width == 0 ? 0 : width - 1);
  } catch (const std::bad_alloc&) {
    first_columns_.clear();
    last_columns_.clear();
    height_ = 0;
    valid_ = false;
    rst_report(RST_STATUS_NO_MEMORY, "RstRectangleRange::RstRectangleRange()");
    return;
  }
  last_row_ = height == 0 ? 0 : height - 1;
}

void RstRectangleRange::set_columns(uint32_t y, uint32_t first, uint32_t last) {
  if (y >= height_) return;
  first_columns_[y] = first;
  last_columns_[y] = last;
}

void RstRectangleRange::columns(uint32_t y, uint32_t width, uint32_t& first, uint32_t& end) const {
  first = end = 0;
  if (y >= height_ || y < first_row_ || y > last_row_ || width == 0) return;
  const uint32_t f = first_columns_[y];
  // Clipped before 1 is added, so a last column of UINT32_MAX cannot wrap: at width 10 the end is
  // 10.
  const uint32_t l = std::min(last_columns_[y], width - 1);
  if (f > l) return;
  first = f;
  end = l + 1;
}
