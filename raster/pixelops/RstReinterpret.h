// Presents the input's lines unchanged under another header: same height and
// same bytes per line; encode type, colour map and colour type may change.
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstReinterpret : public RstProcess {
 public:
  // Null input, another height or another line length: -2.
  static RstRead* create(RstRead* input, const RstHeader& header);

  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override { return link()->read(line); }
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  RstReinterpret(RstRead* input, const RstHeader& header) : RstProcess(input), header_(header) {}
  ~RstReinterpret() override = default;

 private:
  RstHeader header_;
};
