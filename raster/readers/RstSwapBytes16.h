// Reader decorator that swaps the two bytes of every 16-bit sample of raw
// lines, for data stored in the other byte order than this processor's.
// header, skip, reset and line_bytes are the input's.
#pragma once

#include "raster/core/RstProcess.h"

class RstSwapBytes16 : public RstProcess {
 public:
  // Null input: -2; an input that is not 16-bit raw lines: -3,
  // "RstSwapBytes16::create()".
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  explicit RstSwapBytes16(RstRead* input) : RstProcess(input) {}
  ~RstSwapBytes16() override = default;
};
