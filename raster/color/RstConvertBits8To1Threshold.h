// 8-bit grey to 1 bit by a fixed threshold: a bit is 1 exactly when its pixel
// is above the threshold. The output keeps the input's colour type.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstConvertBits8To1Threshold : public RstProcess {
 public:
  // Null input or threshold 255: -2; a 1-bit input is returned itself;
  // otherwise not 8 bits, 1 sample, integer raw lines without colour map: -3.
  static RstRead* create(RstRead* input, std::uint8_t threshold);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  RstConvertBits8To1Threshold(RstRead* input, std::uint8_t threshold)
      : RstProcess(input), threshold_(threshold) {}
  ~RstConvertBits8To1Threshold() override = default;
  bool initiate() override;

 private:
  unsigned out_bytes_ = 0;
  std::uint8_t threshold_;
  // The input line, padded with zeros to whole groups of 8 pixels; zeros are
  // never above a threshold, so the pad bits come out 0.
  std::unique_ptr<std::uint8_t[]> input_line_;
  unsigned input_line_bytes_ = 0;
};
