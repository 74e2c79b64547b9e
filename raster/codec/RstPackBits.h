// PackBits coding of byte lines (TIFF 6.0 section 9, compression 32773):
// packets of a header byte n and data: n = 0..127 a literal of n + 1 bytes,
// n = -1..-127 one byte repeated 1 - n times. Every repetition of two or more
// equal bytes becomes a repeat packet; runs longer than 128 are cut.
//
// As a node it codes each raw line of its input on its own: `read` returns
// the code of exactly one line (encode type 10).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstEncodeBuffer.h"
#include "raster/core/RstProcess.h"

class RstPackBits : public RstProcess {
 public:
  // Null input, or an input whose encode type is not 0: -2
  // "RstPackBits::create()". Bits and samples are not examined.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

  // Codes `n` bytes of `src` into `out` and returns the bytes in `out`.
  // Bytes beyond `out`'s capacity are dropped; `max_line_bytes(n)` of room
  // always holds the whole code.
  static unsigned encode_line(RstEncodeBuffer& out, const unsigned char* src, unsigned n);

  // The largest code of `n` bytes: n x 4/3 rounded half up, plus 1 (the
  // pattern A BB A BB ... costs four bytes for three).
  static uint64_t max_line_bytes(uint64_t n) { return (8 * n + 3) / 6 + 1; }

 protected:
  explicit RstPackBits(RstRead* input);
  ~RstPackBits() override;
  bool initiate() override;

 private:
  uint32_t line_bytes_ = 0;
  std::unique_ptr<uint8_t[]> input_line_;
  uint32_t input_line_bytes_ = 0;
};
