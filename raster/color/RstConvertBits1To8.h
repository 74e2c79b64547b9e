// Widens 1-bit lines to 8 bits per sample: one caller-chosen byte for 0 bits,
// another for 1 bits, a whole input byte per step through a 256-entry table.
// Samples, colour map and colour type stay the input's (with 0 and 1 as the
// values a colour-mapped image becomes an 8-bit indexed image of the same map).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/color/BitExpandTable.h"
#include "raster/core/RstProcess.h"

class RstConvertBits1To8 : public RstProcess {
 public:
  // Null input: -2; an 8-bit input is returned itself; a colour-mapped input
  // with a value above 1: -2; not 1-bit integer raw lines: -3.
  static RstRead* create(RstRead* input, std::uint8_t zero_value, std::uint8_t one_value);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  RstConvertBits1To8(RstRead* input, std::uint8_t zero_value, std::uint8_t one_value)
      : RstProcess(input), zero_value_(zero_value), one_value_(one_value) {}
  ~RstConvertBits1To8() override = default;
  bool initiate() override;

 private:
  std::uint8_t zero_value_;
  std::uint8_t one_value_;
  std::uint32_t bits_ = 0;  // samples x width
  unsigned out_bytes_ = 0;
  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
  BitExpandTable table_;
};
