// Grows a widened mask (0 clear, 255 set) for the smoothed background: every
// set pixel with a set neighbour (of its eight) grows into the 5 x 5 square
// around it, while an isolated set pixel stays a single pixel.
//
// It works in groups: the group of input row c holds output rows c - 2 to
// c + 2, first a copy of those input rows, then stamped, for each set pixel of
// row c from left to right, with the 5 x 5 square around it: set when the
// pixel has a set neighbour, cleared when it has none (later stamps
// overwrite earlier ones). An output pixel is set when any of the five
// groups that cover its row holds it set. Lines and pixels outside the image
// count as clear.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstFilter.h"

class RstExpandMask : public RstFilter<1> {
 public:
  // Null input: -2 "RstExpandMask::create()"; a colour map, or other than
  // 8 bits, 1 integer sample, raw lines: -3.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;

 protected:
  template <class Node>
  friend RstRead* rst_create_mask_stage(RstRead* input, const char* text);
  explicit RstExpandMask(RstRead* input);
  ~RstExpandMask() override = default;
  // The 25 group rows; -1 "RstExpandMask::initiate()" when they cannot be
  // had.
  bool initiate() override;

 private:
  static constexpr uint32_t kGroups = 5;
  static constexpr uint32_t kSide = 5;  // rows per group, pixels per stamp

  // Moves to the next output row and prepares the groups it needs; false at
  // the end of the image or when the input cannot deliver.
  bool step();
  // Prepares the group of input row c (c = y + d for the current output row
  // y, d from -2 to 2).
  void prepare_group(int d);
  // Row i of the group in `slot`, margins included (width + 4 bytes).
  uint8_t* group_row(uint32_t slot, uint32_t i) const {
    return rows_.get() + (uint64_t{slot} * kSide + i) * row_length_;
  }

  uint64_t row_length_ = 0;
  std::unique_ptr<uint8_t[]> rows_;
};
