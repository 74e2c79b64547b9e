// Turns raw 1-bit lines (encode type 0) into run-length lines (encode type
// 15): each read delivers the run list of one input line.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstBitRunScanner.h"
#include "raster/core/RstProcess.h"

class RstEncodeRLE : public RstProcess {
 public:
  // Null input: -2 "RstEncodeRLE::create()". An input that is not 1 bit per
  // sample, 1 sample per pixel and raw, or whose width is 0 or too large for a
  // run-list line: -3 with the same text.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstEncodeRLE(RstRead* input, uint32_t width);
  ~RstEncodeRLE() override;
  bool initiate() override;

 private:
  std::unique_ptr<uint8_t[]> input_line_;
  uint32_t input_line_bytes_ = 0;
  uint32_t line_bytes_ = 0;
  RstBitRunScanner scanner_;
};

// True when a 1-bit line of `width` pixels can travel as a run-list line:
// width above 0 and the run-list size within a line's limit.
bool rst_rle_width_ok(uint64_t width);
