// Height scalers of 1-bit run-length lines (encode type 15). Nearest
// neighbour, and every enlargement, samples one source line per target line
// centred in its span: that is the zero-order scaler, which passes run-length
// lines as they are. An OR or AND reduction combines the source lines of
// each target line's span (the same groups as the raw OR and AND height
// scalers) with the run-length union or intersection; each input line is
// mended into the line form first, so the result always fits a line sized
// from the width.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

class RstScaleHeightRLE : public RstScaleHeight {
 public:
  // Every target line combines its group; 0 past the target height, and 0
  // from the group on (the output ends) when an input line of it fails.
  unsigned read(void* line) override;
  // The input's line bytes, or the size of a line of this width when that
  // is larger: never less than a combined line needs.
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstScaleHeightRLE(RstRead* input, uint32_t height, bool use_or);
  ~RstScaleHeightRLE() override = default;
  // Allocates the two work lines: -1 "RstScaleHeightRLE::initiate()".
  bool initiate() override;
  // step := H x 4096 / h, position := 0.
  void prime_window() override;

 private:
  std::unique_ptr<int32_t[]> work_;
  std::unique_ptr<int32_t[]> copy_;
  uint32_t width_;
  bool use_or_;
};

// The creates, in this order: null input or height 0: -2 with the class's
// own text; height equal to the source height: the input; not 1 bit x 1
// sample run-length lines: -3; a negative height, or a source or target
// height outside 1 to 524,287: -2. A nearest-neighbour request and every
// enlargement build the centred zero-order scaler (RstScaleHeight0D);
// an OR or AND reduction builds the node that combines groups.
class RstScaleHeightRLEOR : public RstScaleHeightRLE {
 public:
  // "RstScaleHeightRLEOR::create()".
  static RstRead* create(RstRead* input, int height);

 protected:
  using RstScaleHeightRLE::RstScaleHeightRLE;
};

class RstScaleHeightRLEAND : public RstScaleHeightRLE {
 public:
  // "RstScaleHeightRLEAND::create()".
  static RstRead* create(RstRead* input, int height);

 protected:
  using RstScaleHeightRLE::RstScaleHeightRLE;
};

class RstScaleHeightRLENN {
 public:
  // "RstScaleHeightRLENN::create()".
  static RstRead* create(RstRead* input, int height);
};
