// The parameters of the text-stroke extractor, filled by the page
// segmentation and read by the extractor's stages. A plain record owned by
// the caller.
#pragma once

#include <cstdint>

struct RstQuabeParam {
  uint32_t strip_height;      // rows per strip
  uint32_t overlap;           // rows shared by neighbouring strips, below strip_height
  uint32_t dpi;               // page resolution; 400 and above switches on the pre-mean
  uint8_t dark_threshold;     // threshold of the dark mask (mean minus gray)
  uint32_t gray_tolerance;    // half-width of the gray band around a component's mean
  uint32_t surround_percent;  // share of the ring in that band above which a component goes
  uint32_t merge_mode;        // 0 keep the dark mask, 1 the light one, 2 decide per component
  uint32_t closing_size;      // dilation and erosion of the merged masks, in pixels
  uint32_t window;            // side of the square mean window
  uint32_t min_size;          // a component no wider and no higher than this goes
  uint8_t light_threshold;    // threshold of the light mask (gray minus mean)
};
