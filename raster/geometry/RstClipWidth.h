// Keeps the pixels x to x + w - 1 of every line: packed raw lines of 1 bit
// (at any bit offset) or of 8, 16, 24 or 32 bits per sample, and 1-bit
// run-length lines (runs cut to the kept columns and moved left by x).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstClipWidth : public RstProcess {
 public:
  // A null node or w of 0: -2. x of 0 with w of at least the width returns
  // the node itself. Under a guard: x at or beyond the width: -2; coded input
  // other than 1-bit 1-sample run-length lines: -3; 1 bit with several
  // samples, or another depth: -50. w is cut to the width - x.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);

  void header(RstHeader& header) override;
  // 0 when the input gives a line of another size.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  RstClipWidth(RstRead* input, uint32_t x, uint32_t w, bool run_length, uint32_t bits_per_pixel);
  ~RstClipWidth() override = default;
  bool initiate() override;

 private:
  unsigned read_run_length(int32_t* out);

  bool run_length_;
  uint32_t x_;
  uint32_t w_;
  uint32_t byte_offset_ = 0;
  uint32_t shift_ = 0;  // bit offset of the first kept pixel in its byte
  uint8_t tail_mask_ = 0xFF;
  uint32_t out_bytes_ = 0;
  uint32_t in_bytes_ = 0;
  std::unique_ptr<int32_t[]> buffer_;
};
