#include "raster/segment/RstShrinkMask.h"

#include <new>

#include "raster/segment/RstLayerStages.h"

namespace {

// A window of five lines and five columns around the pixel; outside the
// image every pixel is 0.
constexpr RstFilterWindow kWindow{5, 5, 2, 2};
constexpr uint8_t kClear = 0;

}  // namespace

RstShrinkMask::RstShrinkMask(RstRead* input) : RstFilter<1>(input, kWindow, &kClear) {}

RstRead* RstShrinkMask::create(RstRead* input) {
  return rst_create_mask_stage<RstShrinkMask>(input, "RstShrinkMask::create()");
}

unsigned RstShrinkMask::read(void* line) {
  if (!advance()) return 0;
  // The centre line with its two margin pixels on each side: p[x + 2] is
  // pixel x, so its neighbours h, g, l, m are p[x] to p[x + 4].
  const uint8_t* p = row(2);
  uint8_t* out = static_cast<uint8_t*>(line);
  bool d = false;  // the run's second pixel was cleared ahead of a long run
  for (uint32_t x = 0; x < width_; ++x, ++p) {
    const uint8_t v = p[2];
    if (v != 255) {
      out[x] = v;
      d = false;
      continue;
    }
    const uint8_t h = p[0], g = p[1], l = p[3], m = p[4];
    uint8_t o = 255;
    if (g == 0) {
      // First pixel of a run: kept alone, else the run goes on.
      if (l == 255) o = 0;
    } else if (g == 255 && h == 0) {
      // Second pixel: kept when the run ends within two pixels; before a run
      // of four or more it is cleared and the next pixel is told.
      if (l == 255 && m == 255) {
        o = 0;
        d = true;
      }
    } else if (g == 255 && h == 255) {
      // Third pixel on: cleared within two pixels of the run's end, except
      // the third pixel of a run of four.
      if (l == 0) {
        o = 0;
      } else if (l == 255 && m == 255) {
        d = false;
      } else if (l == 255 && m == 0) {
        o = d ? 255 : 0;
        d = false;
      }
    }
    // Any value other than 0 and 255 met by the rule leaves the pixel set.
    out[x] = o;
  }
  return width_;
}
