// 2x enlargement of 8-bit grey images that repairs the staircases of edges.
// Every input pixel first becomes a 2 x 2 block; then each one-pixel step of a
// straight edge between two values X and Y is smoothed by grey ramps written
// into the doubled image (linear ramps along the edge on either side of the
// step, quadratic two-pixel bands along 45-degree staircases), and places
// where two regions touch only diagonally are settled by the majority of the
// twelve pixels around them. After a threshold the edges run as slanted lines.
//
// Holds a window of 32 input lines and one of 64 output lines, whatever the
// height; reads each input line once and processes each input row once, when
// it is row 16 of the input window (rows 1 to 16 at the first read). Output
// lines leave the window only after every row that can write into them has
// been processed. Below the image the input window presents copies of the
// last input line, and window rows that are not image rows are not processed.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

struct RstLCAIRampTables;

class RstLCAI_Repair : public RstProcess {
 public:
  static constexpr int kInputRows = 32;
  static constexpr int kOutputRows = 64;

  // Null node: -2 "RstLCAI_Repair::create()"; anything but 8 bits x 1 sample
  // unsigned raw lines without colour map, at least 32 pixels wide and 32
  // lines high: -3 with the same text.
  static RstRead* create(RstRead* node);

  // The input's header with width and height doubled.
  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  // The input's reset; reading starts again at line 0.
  void reset() override;

 protected:
  explicit RstLCAI_Repair(RstRead* input) : RstProcess(input) {}
  ~RstLCAI_Repair() override = default;
  bool initiate() override;

 private:
  // A step to repair: position (c, r) in the input window, the bound position
  // (cb, rb) that limits traces, and the values left (x) and right (y) of it.
  struct Step {
    int c;
    int r;
    int cb;
    int rb;
    uint8_t x;
    uint8_t y;
  };

  void reset_windows();
  bool fill(uint8_t* row);
  // Writes input window row k doubled into output window lines 2k and 2k + 1.
  void double_row(int k);
  void process_row(int r);
  void corner(int c, int r);
  // The four cases of a step, measured and repaired.
  void case_horizontal(const Step& s, bool below);  // case 1 (below) or 3
  void case_vertical(const Step& s, bool right);    // case 2 (right) or 4
  // The 45-degree bands; false when the band declines the step.
  bool band_1a(const Step& s);
  bool band_1b(const Step& s);
  bool band_2a(const Step& s);
  bool band_2b(const Step& s);
  bool band_3a(const Step& s);
  bool band_3b(const Step& s);
  bool band_4a(const Step& s);
  bool band_4b(const Step& s);

  uint8_t in(int r, int c) const { return in_[r][c]; }
  uint8_t* out(int r) const { return out_[r]; }

  const RstLCAIRampTables* tables_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  uint64_t produced_ = 0;
  bool failed_ = false;
  unsigned in_bytes_ = 0;  // bytes of one input buffer, at least width_
  // One allocation per window line, so that a sanitizer sees any access
  // past a line's end.
  std::unique_ptr<uint8_t[]> in_store_[kInputRows];
  std::unique_ptr<uint8_t[]> out_store_[kOutputRows];
  // The input window; the extra last entry shows row 31 again, for the few
  // tests of long bands that look one row past the window.
  uint8_t* in_[kInputRows + 1] = {};
  uint8_t* out_[kOutputRows] = {};
};
