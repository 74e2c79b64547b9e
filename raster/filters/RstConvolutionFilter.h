// Convolution of an 8-bit image of 1, 3 or 4 channels with a kernel in 12-bit
// fixed point (4096 = 1.0), each channel on its own. Output pixel (x, y) is
// the sum of weight (i, j) times input pixel (x - origin x + i,
// y - origin y + j), rounded half up and clamped to 0 .. 255; in absolute
// mode the magnitude of the sum, rounded away from zero, at most 255. The
// margins repeat the edge pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/filters/RstFilter.h"
#include "raster/pixelops/RstKernel.h"

class RstConvolutionFilter {
 public:
  // Null input or a kernel that is not usable (no weights, a window of no
  // pixels or with its origin outside, weights whose sum can overflow):
  // -2 "RstConvolutionFilter::create()"; a colour map or other than 8 bits
  // per sample: -3; samples per pixel 1, 3 or 4 choose the filter, other
  // counts: -50.
  static RstRead* create(RstRead* input, const RstKernel& kernel, bool absolute);

  RstConvolutionFilter() = delete;
};

template <uint32_t N>
class RstConvolutionFilterN : public RstFilter<N> {
 public:
  // The checks of RstConvolutionFilter::create with the text
  // "RstConvolutionFilterN::create()"; a 1 x 1 kernel of 4096 returns the
  // input itself; other than raw 8-bit lines of N samples without a colour
  // map: -3.
  static RstRead* create(RstRead* input, const RstKernel& kernel, bool absolute);

  unsigned read(void* line) override;

 protected:
  RstConvolutionFilterN(RstRead* input, const RstKernel& kernel, bool absolute)
      : RstFilter<N>(input, kernel, nullptr), absolute_(absolute) {}
  ~RstConvolutionFilterN() override = default;
  // The kernel copy and the row of sums.
  bool initiate() override;

 private:
  bool absolute_;
  RstKernel kernel_;
  std::unique_ptr<int32_t[]> sums_;  // one per output byte
};

extern template class RstConvolutionFilterN<1>;
extern template class RstConvolutionFilterN<3>;
extern template class RstConvolutionFilterN<4>;
