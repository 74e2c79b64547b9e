// Widens 4-bit samples to one byte each, keeping the values 0 .. 15, so that
// the indexes of a palette image stay valid for the same colour map. Any number
// of samples per pixel; colour map and colour type are kept.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstConvertBits4To8NoRangeConversion : public RstProcess {
 public:
  // Null input: -2; not 4-bit integer raw lines: -3.
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstConvertBits4To8NoRangeConversion(RstRead* input) : RstProcess(input) {}
  ~RstConvertBits4To8NoRangeConversion() override = default;
  bool initiate() override;

 private:
  std::uint32_t full_bytes_ = 0;
  bool odd_ = false;
  unsigned line_bytes_ = 0;
  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
  std::uint8_t table_[256][2];  // the two samples of every input byte
};
