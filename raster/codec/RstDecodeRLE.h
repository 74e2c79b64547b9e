// Turns run-length lines (encode type 15) back into raw 1-bit lines
// (encode type 0). Runs are range-checked: a run reaching outside the line is
// clamped to it (a reversed run is dropped), reported as warning 4, and never
// written out of bounds.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstDecodeRLE : public RstProcess {
 public:
  // Null input: -2 "RstDecodeRLE::create()". An input that is not 1 bit per
  // sample, 1 sample per pixel and run-length lines, or of width 0: -3.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

  // Sets the pixels of the runs in `runs` (`bytes` of run list) into the
  // cleared packed line `line` of `width` pixels. Returns false when a run had
  // to be clamped or dropped.
  static bool fill_line(const int32_t* runs, uint64_t bytes, uint32_t width, uint8_t* line);

 protected:
  explicit RstDecodeRLE(RstRead* input);
  ~RstDecodeRLE() override;
  bool initiate() override;

 private:
  std::unique_ptr<int32_t[]> input_line_;
  uint32_t input_line_bytes_ = 0;
  uint32_t line_bytes_ = 0;
  uint32_t width_ = 0;
};
