// A column range per row of an image: row y covers the columns
// first_column(y) .. last_column(y) when it lies between the first and the
// last row, else nothing. It limits where label removal rewrites labels.
#pragma once

#include <cstdint>
#include <vector>

class RstRectangleRange {
 public:
  // Covers every pixel of a `width` x `height` image: each row from column 0
  // to width - 1, rows 0 to height - 1. When the column lists cannot be
  // sized, -1 "RstRectangleRange::RstRectangleRange()" is reported and the
  // range covers nothing (valid() false).
  RstRectangleRange(uint32_t width, uint32_t height);
  RstRectangleRange(const RstRectangleRange&) = default;
  RstRectangleRange& operator=(const RstRectangleRange&) = default;

  bool valid() const { return valid_; }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  uint32_t first_row() const { return first_row_; }
  uint32_t last_row() const { return last_row_; }
  uint32_t first_column(uint32_t y) const { return y < height_ ? first_columns_[y] : 1; }
  uint32_t last_column(uint32_t y) const { return y < height_ ? last_columns_[y] : 0; }

  // Row y (below the height) covers first .. last; last below first covers
  // nothing.
  void set_columns(uint32_t y, uint32_t first, uint32_t last);
  void set_rows(uint32_t first, uint32_t last) {
    first_row_ = first;
    last_row_ = last;
  }

  // The columns row y covers within an image of `width` pixels, as
  // [first, end): empty (first == end) when the row is not covered.
  void columns(uint32_t y, uint32_t width, uint32_t& first, uint32_t& end) const;

 private:
  uint32_t width_;
  uint32_t height_;
  std::vector<uint32_t> first_columns_;
  std::vector<uint32_t> last_columns_;
  uint32_t first_row_ = 0;
  uint32_t last_row_ = 0;
  bool valid_ = true;
};
