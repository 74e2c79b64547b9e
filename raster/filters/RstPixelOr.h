// Bitwise OR of a second image placed at (x, y) on a first image: on 1-bit
// images a pixel is set where either is set; 8-bit samples are ORed byte
// by byte. Neither image may carry a colour map. The forms, chosen by
// RstPixelOr::create: the same size at the origin (any depth byte by byte,
// run-length lines on their runs), 8 bits at an offset, 1 bit at a
// byte-aligned x, 1 bit at an unaligned x.
#pragma once

#include <vector>

#include "raster/pixelops/RstPixelBinaryOperation.h"

class RstPixelOrSameSize : public RstPixelBinaryOperationSameSize {
 public:
  // -2 unless two inputs; -3 unless rst_same_format_and_size; run-length
  // lines go to RstPixelOrSameSizeRLE1; raw lines of any depth are combined
  // byte by byte.
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstPixelBinaryOperationSameSize::RstPixelBinaryOperationSameSize;
  void combine_line(uint8_t* line) override;
};

class RstPixelOr : public RstPixelBinaryOperationDifferentSize {
 public:
  // The variant rule (rst_binary_operation_form, no colour maps): the
  // same-size form, RstPixelOrN, RstPixelOr1xoff8 or RstPixelOr1xoffnon8.
  // Run-length images at an offset: -3.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelBinaryOperationDifferentSize::RstPixelBinaryOperationDifferentSize;
};

class RstPixelOrN : public RstPixelOr {
 public:
  // As RstPixelOr::create, for 8-bit images only (-3 otherwise).
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelOr::RstPixelOr;
  void combine_line(uint8_t* line) override;
};

class RstPixelOr1xoff8 : public RstPixelOr {
 public:
  // As RstPixelOr::create, for 1-bit images (-3 otherwise) at x mod 8 = 0
  // (-2 otherwise). Edge mask 1: the first (second width mod 8) bits, or 0.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelOr::RstPixelOr;
  void combine_line(uint8_t* line) override;
};

class RstPixelOr1xoffnon8 : public RstPixelOr {
 public:
  // As RstPixelOr::create, for 1-bit images (-3 otherwise) at x mod 8 not 0
  // (-2 otherwise). Edge mask 1: the pixels the second image covers of the
  // byte where it ends.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelOr::RstPixelOr;
  void combine_line(uint8_t* line) override;
};
