// Dilation and erosion of 1-bit run-length lines (encode type 15) with a
// (2n + 1)-square: a window of 2n + 1 run lists, each widened (dilation) or
// narrowed (erosion) by n pixels as it enters, merged run by run into one
// output line by union or intersection. Rows outside the image are empty
// lines, so the direct erosion clears an n-pixel frame. Cost grows with the
// runs, not the width; skipping far ahead skips the input and reads only
// the 2n + 1 rows around the target.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstProcess.h"

class RstFilter1RLE : public RstProcess {
 public:
  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  // The rows that remain, at most; returns the rows skipped.
  unsigned skip(unsigned k) override;
  // Starts over from the input's first row and refills the window.
  void reset() override;
  // The input's line size, at least room for any run list of the width.
  unsigned line_bytes() override { return buffer_bytes_; }

 protected:
  RstFilter1RLE(RstRead* input, uint32_t n, int32_t shift);
  ~RstFilter1RLE() override = default;
  // The line buffers, then the window filled with the first rows:
  // -1 / -3 "RstFilter1RLE::initiate()".
  bool initiate() override;
  // Merges the window's lines into `line`; the bytes written.
  virtual unsigned combine(uint8_t* line) = 0;

  // Merges the window's lines with `op` (union or intersection),
  // alternating between the scratch line and `line`, ending in `line`.
  unsigned merge(uint8_t* line, bool (RstRLELine::*op)(RstRLELine&, RstRLELine&));

 private:
  bool fill_window();
  bool advance_window();
  // Reads the next input row into window line k and shifts its runs.
  bool enter(uint32_t k);
  void make_empty(uint32_t k) {
    window_[k][0] = kRLEEnd;
    window_[k][1] = kRLEEnd;
  }

  std::unique_ptr<int32_t[]> store_;    // the window's line buffers
  std::unique_ptr<int32_t*[]> window_;  // oldest row first
  std::unique_ptr<int32_t[]> scratch_;
  uint32_t n_;
  uint32_t rows_advanced_ = 0;
  uint32_t line_bytes_;    // the input's
  uint32_t buffer_bytes_;  // one line buffer, at least a whole run list
  uint32_t window_lines_;
  uint32_t height_;
  uint32_t width_;
  int32_t shift_;
  bool window_ok_ = false;
};

// Union of the window: a pixel is set when any pixel of its neighbourhood
// inside the image is set.
class RstExpansionFilter1RLE : public RstFilter1RLE {
 public:
  // Null input or n of 0: -2 "RstExpansionFilter1RLE::create()"; other than
  // 1 bit, 1 sample, sample format 0, run-length lines: -3.
  static RstRead* create(RstRead* input, int n);

 protected:
  using RstFilter1RLE::RstFilter1RLE;
  unsigned combine(uint8_t* line) override;
};

// Intersection of the window. For the gray colour type (1 = white) the
// complement is dilated instead, so nothing is eroded from the border; for
// any other colour type the outermost n rows and columns become clear.
class RstShrinkFilter1RLE : public RstFilter1RLE {
 public:
  // Null input or n of 0: -2 "RstShrinkFilter1RLE::create()"; other than
  // 1 bit, 1 sample, sample format 0, run-length lines: -3.
  static RstRead* create(RstRead* input, int n);

 protected:
  using RstFilter1RLE::RstFilter1RLE;
  unsigned combine(uint8_t* line) override;
};
