// Width scalers of 1-bit run-length lines (encode type 15), working on the
// runs without expanding pixels: an enlargement maps every run one for one
// to its target pixels; a reduction maps each run to a candidate span and
// joins the candidates that touch. The OR variant keeps at least one pixel
// of every run, the AND variant drops a run that covers no whole target
// pixel, the nearest-neighbour variant keeps the target pixels whose centre
// the run covers. Input runs are read through the checked run-list reader,
// so a malformed list is mended (warning 4, once) and never makes the scaler
// write outside its line; a line is sized from the target width.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthRLE : public RstScaleWidth {
 public:
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }

 protected:
  enum class Kind { kOr, kAnd, kNearest };
  // `width` is the target width, above 0.
  RstScaleWidthRLE(RstRead* input, int32_t width, Kind kind);
  ~RstScaleWidthRLE() override = default;
  // Allocates the input line: -1 "RstScaleWidthRLE::initiate()".
  bool initiate() override;

 private:
  std::unique_ptr<int32_t[]> in_line_;
  uint32_t in_bytes_ = 0;
  uint32_t ratio_;  // target pixels per source pixel, 12 fraction bits
  Kind kind_;
  bool warned_ = false;
};

// The creates of the variants, in this order: null input or width 0: -2
// with the class's own text; width equal to the source width: the input;
// not 1 bit x 1 sample run-length lines: -3; a source or target width
// outside 1 to 524,287 (INT32_MIN too): -2; a negative width mirrors the
// input through RstMirrorXRLE first and scales it to |width| (the mirror
// alone for the source width).
class RstScaleWidthRLEOR : public RstScaleWidthRLE {
 public:
  // "RstScaleWidthRLEOR::create()".
  static RstRead* create(RstRead* input, int width);

 protected:
  using RstScaleWidthRLE::RstScaleWidthRLE;
};

class RstScaleWidthRLEAND : public RstScaleWidthRLE {
 public:
  // "RstScaleWidthRLEAND::create()".
  static RstRead* create(RstRead* input, int width);

 protected:
  using RstScaleWidthRLE::RstScaleWidthRLE;
};

class RstScaleWidthRLENN : public RstScaleWidthRLE {
 public:
  // "RstScaleWidthRLENN::create()".
  static RstRead* create(RstRead* input, int width);

 protected:
  using RstScaleWidthRLE::RstScaleWidthRLE;
};
