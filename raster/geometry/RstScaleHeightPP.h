// Projection height scalers of 8-bit raw lines (any number of samples, no
// colour map): target line j covers the source span from j x step to
// (j + 1) x step, step = floor(H x 4096 / h) in 12-bit fixed point, and each
// byte is the area-weighted mean of the source lines under that span, rounded
// half up. The top edges coincide; what no target line covers (under one
// source line in all) lies at the bottom. RstScaleHeightPPE enlarges (a
// target line is a copy of one source line or a blend of two neighbours),
// RstScaleHeightPPR reduces (a first partial line, whole lines and a last
// partial line). Every source line is read once.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"
#include "raster/geometry/RstScaleMean.h"

class RstScaleHeightPP : public RstScaleHeight {
 public:
  // Null input or height 0: -2 "RstScaleHeightPP::create()"; the source
  // height: the input; a larger height: RstScaleHeightPPE::create; a smaller
  // one: RstScaleHeightIAR::create with the factor H / h when it divides
  // exactly, else RstScaleHeightPPR::create. It looks at no format itself.
  static RstRead* create(RstRead* input, uint32_t height);

 protected:
  RstScaleHeightPP(RstRead* input, uint32_t height);
  ~RstScaleHeightPP() override = default;
  // step := H x 4096 / h, position := 0.
  void prime_window() override;

  RstScaleMean mean_;  // divides by the step
};

class RstScaleHeightPPE : public RstScaleHeightPP {
 public:
  // In this order: null input or height 0: -2 "RstScaleHeightPPE::create()";
  // the source height: the input; a source height above the height: -2; a
  // colour map, bits other than 8 or coded lines: -3; a source or target
  // height of 524,288 or more, or an enlargement beyond 4096:1 (a step of
  // 0): -2; then the new node.
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override;

 protected:
  using RstScaleHeightPP::RstScaleHeightPP;
  // Allocates the held line: -1 "RstScaleHeightPPE::initiate()".
  bool initiate() override;

 private:
  // The source line on which the next target line starts.
  std::unique_ptr<uint8_t[]> held_;
};

class RstScaleHeightPPR : public RstScaleHeightPP {
 public:
  // As RstScaleHeightPPE::create with "RstScaleHeightPPR::create()", a source
  // height below the height being the -2 case, and a reduction beyond about
  // 2056:1 (a step above 8,421,504) -2 as well.
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override;

 protected:
  using RstScaleHeightPP::RstScaleHeightPP;
  // Allocates the accumulator: -1 "RstScaleHeightPPR::initiate()".
  bool initiate() override;
  void prime_window() override;

 private:
  // One weighted sum per line byte. Between two reads it holds the share of
  // the source line where the previous target line ended that falls to the
  // next target line (when that line did not end on a boundary).
  std::unique_ptr<uint32_t[]> sums_;
  bool carried_ = false;
};
