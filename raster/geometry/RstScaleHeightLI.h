// Linear-interpolation height scaler of 8-bit raw lines without a colour map
// (any number of samples): target line j samples the source at y = (j +
// 1/2) x H / h - 1/2 and blends the two source lines around y with 12-bit
// weights, rounding half up; above the centre of the first line and below
// the centre of the last one the edge line is copied. It keeps two lines, an
// upper and a lower one, moves them by exchanging buffers, reads every
// source line at most once and skips the lines a reduction does not need.
//
// Window numbering: window lines 0 and 1 both stand for source line 0, and
// window line v + 1 for source line v; the lines-read counter counts window
// lines, so after a move the upper line is window line (lines read - 2) and
// the lower one window line (lines read - 1). The position is in window
// units (source position + 1).
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

class RstScaleHeightLI : public RstScaleHeight {
 public:
  // In this order: null input or height 0: -2 "RstScaleHeightLI::create()";
  // the source height: the input; a colour map, bits other than 8 or coded
  // lines: -3; a source or target height of 524,288 or more: -2; then the
  // new node, which reads the first source line when it is initiated: a
  // short read there fails the create with -3 "RstScaleHeightLI::initiate()".
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override;

 protected:
  RstScaleHeightLI(RstRead* input, uint32_t height);
  ~RstScaleHeightLI() override = default;
  // Allocates both lines (-1 "RstScaleHeightLI::initiate()") and primes the
  // window; false when the first source line cannot be read.
  bool initiate() override;
  // Reads source line 0 into the lower line; lines read := 2, step := H x
  // 4096 / h, position := step / 2 + 2048. A short read leaves the node
  // without a window, and read then ends the output.
  void prime_window() override;

 private:
  // Moves the window so that the upper line is window line k (1 <= k <= H);
  // false when an input line is short or missing.
  bool move_to(uint32_t k);

  std::unique_ptr<uint8_t[]> buffers_;  // both lines, one block
  uint8_t* upper_ = nullptr;
  uint8_t* lower_ = nullptr;
  bool primed_ = false;
};
