// Decoder node: the byte run-length code of Sun raster files (link encode
// type 9) to raw lines.
#pragma once

#include <cstdint>

#include "raster/codec/RstByteRunUnpacker.h"
#include "raster/codec/RstLinkCodeSource.h"
#include "raster/core/RstProcess.h"

class RstByteDecode : public RstProcess {
 public:
  // Guard form. A null input reports -2, an input that is not byte
  // run-length coded (or whose raw line would not fit) -3,
  // "RstByteDecode::create()".
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  // One raw line. Coded data that ends early is an error: -3
  // "RstByteDecode::read()", with the rest of the line zero.
  unsigned read(void* line) override;
  void reset() override;
  unsigned line_bytes() override { return unpacker_.row_bytes(); }

 protected:
  explicit RstByteDecode(RstRead* input);
  ~RstByteDecode() override;
  bool initiate() override;

 private:
  uint32_t height_;
  uint32_t lines_read_ = 0;
  RstLinkCodeSource source_;
  RstCodeBuffer code_;
  RstByteRunUnpacker unpacker_;
};
