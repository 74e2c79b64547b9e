// Coded-byte view: hands out the coded bytes of its input a part at a time.
// Each read returns at most one input line's worth of bytes and never crosses
// the end of the part; the bytes of an input line that belong to the next
// part wait in the view's code buffer.
#pragma once

#include <cstdint>

#include "raster/codec/RstCodeBuffer.h"
#include "raster/codec/RstLinkCodeSource.h"
#include "raster/core/RstNestedProcess.h"

class RstNestedProcessCode : public RstNestedProcess {
 public:
  // Guard form. A null input: -2, null. A part of 0 bytes is allowed. The
  // code buffer of one input line that cannot be allocated: -1, null.
  static RstNestedProcessCode* create(RstRead* input, uint32_t bytes);

  unsigned read(void* line) override;
  // Coded data cannot be passed over: 0.
  unsigned skip(unsigned) override { return 0; }
  // Restores the current part and resets the input; the buffered bytes are
  // dropped with it, so reading starts again at the input's first byte.
  void reset() override;
  // The next part: `bytes` bytes. Always true.
  bool next_part(uint32_t bytes) override;

 protected:
  RstNestedProcessCode(RstRead* input, uint32_t bytes)
      : RstNestedProcess(input, bytes), source_(input) {}
  ~RstNestedProcessCode() override = default;
  bool initiate() override;

 private:
  RstLinkCodeSource source_;
  RstCodeBuffer buffer_;
};
