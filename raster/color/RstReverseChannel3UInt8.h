// Exchanges the first and third byte of every pixel of 8-bit three-channel
// lines in place (BGR to RGB and back), reading the input straight into the
// caller's line. The header is the input's.
#pragma once

#include "raster/core/RstProcess.h"

class RstReverseChannel3UInt8 : public RstProcess {
 public:
  // Null input, or one that is not 8-bit, 3-channel integer samples: -2
  // "RstReverseChannel3UInt8::create()"; coded lines: -3.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override { link()->header(header); }
  // The input's next line with the bytes of each whole pixel reversed; the
  // bytes of whole pixels, 0 when the input has none.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  // The input's line size: it reads into the caller's line, which must hold
  // whatever the input writes.
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  explicit RstReverseChannel3UInt8(RstRead* input) : RstProcess(input) {}
  ~RstReverseChannel3UInt8() override = default;
  bool initiate() override { return true; }
};
