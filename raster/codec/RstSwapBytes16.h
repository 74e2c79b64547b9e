// Reader decorator that swaps the two bytes of every 16-bit sample of raw
// lines, for data stored in the other byte order than this processor's.
#pragma once

#include "raster/core/RstReadDecorator.h"

class RstSwapBytes16 : public RstReadDecorator {
 public:
  // Null input: -2; an input that is not 16-bit raw lines: -3,
  // "RstSwapBytes16::create()".
  static RstRead* create(RstRead* input);

  unsigned read(void* line) override;

 protected:
  explicit RstSwapBytes16(RstRead* input) : RstReadDecorator(input) {}
  ~RstSwapBytes16() override = default;
};
