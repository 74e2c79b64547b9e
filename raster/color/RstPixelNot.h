// Bytewise inversion of every line: raw lines of any depth (the pad bits of the
// last byte included) and, through RstPixelNotRLE, 1-bit run-length lines. The
// header is the input's; the gray and RGB reversal stages relabel it.
#pragma once

#include "raster/pixelops/RstPixelUnaryOperation.h"

class RstPixelNot : public RstPixelUnaryOperation {
 public:
  // Null input: -2; colour-mapped input or coded lines other than run-length
  // lines: -50.
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;

 protected:
  explicit RstPixelNot(RstRead* input) : RstPixelUnaryOperation(input) {}
  ~RstPixelNot() override = default;
};
