// A one-input reader that passes every reading operation to its input: the
// base of nodes that only add a duty to a reader (owning its storage,
// presenting it under another header).
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstReadDecorator : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override { return link()->read(line); }
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  explicit RstReadDecorator(RstRead* input) : RstProcess(input) {}
  ~RstReadDecorator() override = default;
};
