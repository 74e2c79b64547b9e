// Presents the input's lines unchanged under another header: same height and
// same bytes per line; encode type, colour map and colour type may change.
#pragma once

#include "raster/core/RstHeader.h"
#include "raster/core/RstReadDecorator.h"

class RstReinterpret : public RstReadDecorator {
 public:
  // Null input, another height or another line length: -2.
  static RstRead* create(RstRead* input, const RstHeader& header);

  // Everything but the header is the input's.
  void header(RstHeader& header) override { header = header_; }

 protected:
  RstReinterpret(RstRead* input, const RstHeader& header)
      : RstReadDecorator(input), header_(header) {}
  ~RstReinterpret() override = default;

 private:
  RstHeader header_;
};
