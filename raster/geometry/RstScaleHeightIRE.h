// Integer-ratio height enlargement: every source line is delivered `factor`
// times. A line is an opaque block of the bytes the input returned, so raw
// lines and run-length lines (encode types 15 and 16) pass alike.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

class RstScaleHeightIRE : public RstScaleHeight {
 public:
  // In this order: null input or factor 0: -2 "RstScaleHeightIRE::create()";
  // an encode type other than 0, 15 or 16: -3; factor 1: the input; a
  // target height (source height x factor) beyond 32 bits: -2; then the new
  // node.
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override;

 protected:
  RstScaleHeightIRE(RstRead* input, uint32_t factor);
  ~RstScaleHeightIRE() override = default;
  // Allocates the held line: -1 "RstScaleHeightIRE::initiate()".
  bool initiate() override;
  // Clears the repeat counter and the held length, so the next read fetches
  // a fresh line.
  void prime_window() override;

 private:
  std::unique_ptr<uint8_t[]> held_;
  uint32_t factor_;
  uint32_t repeat_ = 0;
  uint32_t held_length_ = 0;
};
