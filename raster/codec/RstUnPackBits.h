// Decoder node: PackBits code (link encode type 10) to raw lines.
#pragma once

#include <cstdint>

#include "raster/codec/RstLinkCodeSource.h"
#include "raster/codec/RstPackBitsUnpacker.h"
#include "raster/core/RstProcess.h"

class RstUnPackBits : public RstProcess {
 public:
  // Guard form. A null input reports -2, an input that is not PackBits (or
  // whose raw line would not fit) -3, "RstUnPackBits::create()".
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  // One raw line. Coded data that ends early gives the rest of the line and
  // every later line as zero bytes, each with a warning (code 4).
  unsigned read(void* line) override;
  void reset() override;

 protected:
  explicit RstUnPackBits(RstRead* input);
  ~RstUnPackBits() override;
  bool initiate() override;

 private:
  int32_t status_ = 1;
  uint32_t lines_left_;
  uint32_t height_;
  unsigned line_bytes_ = 0;
  RstLinkCodeSource source_;
  RstCodeBuffer code_;
  RstPackBitsUnpacker unpacker_;
};
