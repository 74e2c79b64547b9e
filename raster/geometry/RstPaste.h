// Lays a top image over a base image at (x, y): inside the rectangle the top
// covers the output takes the top's pixels, everywhere else it keeps the
// base's. Inputs: the base, then the top. The forms: 8 bits per sample at any
// x, 1 bit at a byte-aligned x (a plain copy), 1 bit at an unaligned x.
#pragma once

#include <vector>

#include "raster/pixelops/RstPixelBinaryOperation.h"

class RstPaste : public RstPixelBinaryOperationDifferentSize {
 public:
  // The variant rule (rst_binary_operation_form with equal colour maps
  // allowed): a top of the base's size at the origin replaces the base (the
  // base is ended and the top returned); RstPasteN, RstPaste1xoff8 or
  // RstPaste1xoffnon8. Run-length images at an offset: -3.
  static RstRead* create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y);

 protected:
  using RstPixelBinaryOperationDifferentSize::RstPixelBinaryOperationDifferentSize;
};

class RstPasteN : public RstPaste {
 public:
  // As RstPaste::create, for 8-bit images only (-3 otherwise).
  static RstRead* create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y);

 protected:
  using RstPaste::RstPaste;
  void combine_line(uint8_t* line) override;
};

class RstPaste1xoff8 : public RstPaste {
 public:
  // As RstPaste::create, for 1-bit images (-3 otherwise) at x mod 8 = 0 (-2
  // otherwise). Edge mask 1: the base pixels kept in the byte where the top
  // ends, 0xFF >> (top width mod 8), or 0.
  static RstRead* create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y);

 protected:
  using RstPaste::RstPaste;
  void combine_line(uint8_t* line) override;
};

class RstPaste1xoffnon8 : public RstPaste {
 public:
  // As RstPaste::create, for 1-bit images (-3 otherwise) at x mod 8 not 0
  // (-2 otherwise). Edge mask 1: the base pixels kept in the first byte (the
  // first x mod 8); edge mask 2: those kept in the byte where the top ends.
  static RstRead* create(const std::vector<RstRead*>& inputs, unsigned x, unsigned y);

 protected:
  using RstPaste::RstPaste;
  void combine_line(uint8_t* line) override;
};
