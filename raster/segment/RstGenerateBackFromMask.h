// The smoothed background of a mixed raster content page: every pixel under
// the grown mask takes the mean colour of the pixels of its window (5 x 5 in
// RstMakeBack) that the grown mask leaves clear, else of those the ungrown
// mask leaves clear, else the colour last taken on the line (white at the
// start of each line); every other pixel keeps the page's colour. Inputs, all
// of one size: the page (8-bit L*a*b*, 3 samples), the grown mask
// (RstExpandMask) and the widened mask, both 8 bits, 1 sample, 255 set.
#pragma once

#include <cstdint>

#include "raster/core/RstColorType.h"
#include "raster/segment/RstFilterMaskRef.h"

class RstGenerateBackFromMask : public RstFilterMaskRef {
 public:
  // A null input, or a window of no pixels or with its centre outside: -2
  // "RstGenerateBackFromMask::create()"; headers other than described above
  // (raw integer lines without colour map) or of differing sizes: -3.
  static RstRead* create(RstRead* page, RstRead* grown, RstRead* mask,
                         const RstRingBufferSpec& window);

  unsigned read(void* line) override;

 protected:
  RstGenerateBackFromMask(const std::vector<RstRead*>& inputs, const RstRingBufferSpec& window,
                          const RstColorType* color_type);
  ~RstGenerateBackFromMask() override;

 private:
  // The mean page colour over the window of ring column x where `mask` is 0
  // into `colour`; false (colour untouched) when there is no such pixel.
  bool window_mean(const RstRingBuffer& mask, uint32_t x, uint8_t* colour) const;

  uint8_t white_[3];
};
