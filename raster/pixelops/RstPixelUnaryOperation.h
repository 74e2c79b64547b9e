// Base of the one-input pixel operations: every line of the input changes on
// its way through, the image keeps its size. The header, skip and reset are the
// input's; the line size is the input's, taken at construction. A subclass
// supplies read and may replace header (when it relabels the image) or
// initiate (when it needs buffers).
#pragma once

#include "raster/core/RstProcess.h"

class RstPixelUnaryOperation : public RstProcess {
 public:
  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstPixelUnaryOperation(RstRead* input);
  ~RstPixelUnaryOperation() override = default;
  bool initiate() override { return true; }

  unsigned line_bytes_;
};
