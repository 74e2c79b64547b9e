// Bitwise AND of a second image placed at (x, y) on a first image: on 1-bit
// images a pixel stays set where both are set; 8-bit samples are ANDed byte
// by byte. Neither image may carry a colour map. The forms, chosen by
// RstPixelAnd::create: the same size at the origin (any depth byte by byte,
// run-length lines on their runs), 8 bits at an offset, 1 bit at a
// byte-aligned x, 1 bit at an unaligned x.
#pragma once

#include <vector>

#include "raster/pixelops/RstPixelBinaryOperation.h"

class RstPixelAndSameSize : public RstPixelBinaryOperationSameSize {
 public:
  // -2 unless two inputs; -3 unless rst_same_format_and_size; run-length
  // lines go to RstPixelAndSameSizeRLE1; raw lines of any depth are combined
  // byte by byte.
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstPixelBinaryOperationSameSize::RstPixelBinaryOperationSameSize;
  void combine_line(uint8_t* line) override;
};

class RstPixelAnd : public RstPixelBinaryOperationDifferentSize {
 public:
  // The variant rule (rst_binary_operation_form, no colour maps): the
  // same-size form, RstPixelAndN, RstPixelAnd1xoff8 or RstPixelAnd1xoffnon8.
  // Run-length images at an offset: -3.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelBinaryOperationDifferentSize::RstPixelBinaryOperationDifferentSize;
};

class RstPixelAndN : public RstPixelAnd {
 public:
  // As RstPixelAnd::create, for 8-bit images only (-3 otherwise).
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelAnd::RstPixelAnd;
  void combine_line(uint8_t* line) override;
};

class RstPixelAnd1xoff8 : public RstPixelAnd {
 public:
  // As RstPixelAnd::create, for 1-bit images (-3 otherwise) at x mod 8 = 0
  // (-2 otherwise). Edge mask 1: 0xFF >> (second width mod 8), or 0.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelAnd::RstPixelAnd;
  void combine_line(uint8_t* line) override;
};

class RstPixelAnd1xoffnon8 : public RstPixelAnd {
 public:
  // As RstPixelAnd::create, for 1-bit images (-3 otherwise) at x mod 8 not 0
  // (-2 otherwise). Edge mask 1: the pixels of the first byte the second
  // image covers; edge mask 2: those it leaves of the byte where it ends.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);

 protected:
  using RstPixelAnd::RstPixelAnd;
  void combine_line(uint8_t* line) override;
};
