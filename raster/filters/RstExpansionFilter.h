// Grows one grey value of an 8-bit one-channel image: every pixel whose
// window holds that value becomes the replacement, every other pixel keeps
// its value. Margins hold a fill byte, or repeat the edge pixels without
// one; a fill byte equal to the value replaces the pixels within reach of
// the border.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstFilter.h"

class RstExpansionFilter : public RstFilter<1> {
 public:
  // Null input, or a window narrower or lower than 2, or with its origin
  // outside: -2 "RstExpansionFilter::create()"; other than raw lines of 8
  // bits x 1 sample: -3 (a colour map is kept: its indices are grown).
  static RstRead* create(RstRead* input, const RstFilterWindow& window, const uint8_t* fill,
                         uint8_t value, uint8_t replacement);

  unsigned read(void* line) override;

 protected:
  RstExpansionFilter(RstRead* input, const RstFilterWindow& window, const uint8_t* fill,
                     uint8_t value, uint8_t replacement)
      : RstFilter<1>(input, window, fill),
        value_(value),
        replacement_(replacement),
        window_(window) {}
  ~RstExpansionFilter() override = default;
  // The row of column flags; -1 "RstExpansionFilter::initiate()".
  bool initiate() override;

 private:
  uint8_t value_;
  uint8_t replacement_;
  RstFilterWindow window_;
  std::unique_ptr<uint8_t[]> hits_;  // per window column: some row holds the value
};
