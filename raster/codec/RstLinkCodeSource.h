// The code source of a decoding node: the blocks its input link reads.
#pragma once

#include "raster/codec/RstCodeBuffer.h"
#include "raster/core/RstRead.h"

class RstLinkCodeSource final : public RstCodeSource {
 public:
  explicit RstLinkCodeSource(RstRead* input) : input_(input) {}

  // The block size a code buffer over this source needs: the input's line size.
  unsigned block_bytes() const { return input_ != nullptr ? input_->line_bytes() : 0; }

  unsigned read_block(unsigned char* block, unsigned) override {
    return input_ != nullptr ? input_->read(block) : 0;
  }

 private:
  RstRead* input_;
};
