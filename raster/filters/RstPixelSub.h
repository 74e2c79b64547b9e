// Subtraction of a second image placed at (x, y) from a first image: 8-bit
// samples saturate at 0 (max(first - second, 0)); on 1-bit images a pixel of
// the first stays set where the second is clear (first AND NOT second), built
// as the AND of the first with the inverted second. Neither image may carry a
// colour map.
#pragma once

#include <vector>

#include "raster/pixelops/RstPixelBinaryOperation.h"

class RstPixelSubSameSize : public RstPixelBinaryOperationSameSize {
 public:
  // -2 unless two inputs; -3 unless rst_same_format_and_size; 8 bits: the
  // node; 1 bit: RstPixelAndSameSize of the first and RstPixelNot of the
  // second (run-length lines on their runs); any other depth: -2.
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstPixelBinaryOperationSameSize::RstPixelBinaryOperationSameSize;
  void combine_line(uint8_t* line) override;
};

// The 8-bit offset form.
class RstPixelSub : public RstPixelBinaryOperationDifferentSize {
 public:
  // The variant rule (rst_binary_operation_form, no colour maps): the
  // same-size form; 8 bits: the node; 1 bit: RstPixelAnd::create of the first
  // and RstPixelNot of the second at (x, y). Run-length images at an offset:
  // -3.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelBinaryOperationDifferentSize::RstPixelBinaryOperationDifferentSize;
  void combine_line(uint8_t* line) override;
};
