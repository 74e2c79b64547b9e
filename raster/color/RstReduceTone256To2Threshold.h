#pragma once

#include <cstdint>

#include "raster/core/RstProcess.h"

// 8-bit grey to two 8-bit tones: `high` above the threshold, `low` otherwise.
class RstReduceTone256To2Threshold : public RstProcess {
 public:
  // Null input: -2; not 8 bits, 1 sample, raw lines without colour map: -3.
  static RstRead* create(RstRead* input, std::uint8_t threshold, std::uint8_t low,
                         std::uint8_t high);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstReduceTone256To2Threshold(RstRead* input, std::uint8_t threshold, std::uint8_t low,
                               std::uint8_t high);
  ~RstReduceTone256To2Threshold() override = default;
  bool initiate() override;

 private:
  std::uint8_t table_[256];
  unsigned line_bytes_ = 0;
};
