// Integer-ratio height reduction of 8-bit raw lines: every target line is
// the mean, rounded half up, of `factor` consecutive source lines, byte by
// byte; the source lines after target height x factor are never read.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

class RstScaleHeightIAR : public RstScaleHeight {
 public:
  // Largest factor whose sums of 8-bit bytes fit a 32-bit word.
  static constexpr uint32_t kMaxFactor = 0xFFFFFFFFu / 255;

  // In this order: null input or factor 0: -2 "RstScaleHeightIAR::create()";
  // factor 1: the input; factor above the source height or kMaxFactor: -2;
  // a colour map, bits other than 8 or coded lines: -3; then the new node,
  // whose height is the source height / factor.
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override;

 protected:
  RstScaleHeightIAR(RstRead* input, uint32_t factor);
  ~RstScaleHeightIAR() override = default;
  // Allocates the accumulator: -1 "RstScaleHeightIAR::initiate()".
  bool initiate() override;
  // No state spans target lines.
  void prime_window() override {}

 private:
  std::unique_ptr<uint32_t[]> sums_;
  uint32_t factor_;
};
