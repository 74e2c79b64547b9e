// Bilevel height reductions of raw 1-bit lines: target line j combines the
// source lines from round(j x H / h) up to round((j + 1) x H / h) - 1, at
// least one, byte by byte with OR (a pixel set in any of them) or AND (set
// in all). The first line of a group is read straight into the caller's
// line. Enlargements go to the centred zero-order scaler.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleHeight.h"

// What the OR and AND height scalers share: the extra line and the group
// walk.
class RstScaleHeightGroup : public RstScaleHeight {
 protected:
  RstScaleHeightGroup(RstRead* input, uint32_t height, const char* initiate_text);
  ~RstScaleHeightGroup() override = default;
  // Allocates the extra line; -1 with the class's initiate text when it
  // cannot be had.
  bool initiate() override;
  // The projection window: step := H x 4096 / h, position := 0.
  void prime_window() override;
  // Reads the next group into `line`, combining with OR (`use_or`) or AND.
  // 0 past the target height or when an input line of the group is short.
  unsigned combine(void* line, bool use_or);

 private:
  std::unique_ptr<uint8_t[]> extra_;
  const char* initiate_text_;
};

class RstScaleHeightOR : public RstScaleHeightGroup {
 public:
  // In this order: null input or height 0: -2 "RstScaleHeightOR::create()";
  // height equal to the source height: the input; not raw 1 bit x 1 sample:
  // -3; a source or target height outside 1 to 524,287: -2; a larger
  // height: rst_scale_height_nn; otherwise the new node.
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override { return combine(line, true); }

 protected:
  RstScaleHeightOR(RstRead* input, uint32_t height)
      : RstScaleHeightGroup(input, height, "RstScaleHeightOR::initiate()") {}
};

class RstScaleHeightAND : public RstScaleHeightGroup {
 public:
  // As RstScaleHeightOR::create with "RstScaleHeightAND::create()".
  static RstRead* create(RstRead* input, uint32_t height);
  unsigned read(void* line) override { return combine(line, false); }

 protected:
  RstScaleHeightAND(RstRead* input, uint32_t height)
      : RstScaleHeightGroup(input, height, "RstScaleHeightAND::initiate()") {}
};
