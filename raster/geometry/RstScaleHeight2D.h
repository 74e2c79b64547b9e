// Quadratic height scaler of 8-bit raw lines without a colour map (any
// number of samples, every byte alike): target line j samples the source at
// y = (j + 1/2) x H / h - 1/2 and weighs the source line nearest to y and
// its two neighbours with the quadratic weights of RstScaleWidth2D, rounding
// and clamping each byte. Lines above the first and below the last are
// copies of them. It keeps a window of three lines (RstScaleLineWindow, line
// 0 at index 1), reads every source line at most once and skips the lines a
// reduction does not need.
#pragma once

#include <cstdint>

#include "raster/geometry/RstScaleHeight.h"
#include "raster/geometry/RstScaleLineWindow.h"

class RstScaleHeight2D : public RstScaleHeight {
 public:
  // In this order: null input or height 0: -2 "RstScaleHeight2D::create()";
  // the source height: the input; a colour map, bits other than 8 or coded
  // lines: -3; a source or target height of 524,288 or more: -2; then the
  // new node, which fills its window when it is initiated: a short read
  // there fails the create with -3 "RstScaleHeight2D::initiate()".
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override;

 protected:
  RstScaleHeight2D(RstRead* input, uint32_t height);
  ~RstScaleHeight2D() override = default;
  // Allocates the three lines (-1 "RstScaleHeight2D::RstScaleHeight2D()") and
  // primes the window.
  bool initiate() override;
  // step := H x 4096 / h, position := step / 2 + 4096; the window takes
  // the lines of target line 0 from source line 0 on.
  void prime_window() override;

 private:
  RstScaleLineWindow window_;
  bool primed_ = false;
};
