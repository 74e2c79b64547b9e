// The preset of a TIFF-FX mixed raster content page: the mask is the primary
// IFD, the background and foreground layers are written at 1/n of the page
// resolution with coding options of their own.
#pragma once

#include "raster/tiff/RstWriteTIFFOption.h"

class RstWriteTIFFMRCOption : public RstWriteTIFFOption {
 public:
  // Layer modes: 0 mask, background and foreground; 1 mask and foreground;
  // 2 mask and background. Reductions are 1, 2, 4 or 8; layer options must be
  // JPEG options (or raw). Anything else is refused (-2) and the option is
  // not marked as an MRC page.
  RstWriteTIFFMRCOption(int layer_mode, unsigned x_resolution, unsigned y_resolution,
                        unsigned rows_per_strip, const RstCodingOption* mask_option,
                        const RstCodingOption* background_option,
                        const RstCodingOption* foreground_option, unsigned background_reduction,
                        unsigned foreground_reduction);
  // The fields of any write header or option, without its coding option:
  // reductions 1, layer mode 1, no layer options.
  explicit RstWriteTIFFMRCOption(const RstWriteTIFFHeader& header);
  RstWriteTIFFMRCOption(const RstWriteTIFFMRCOption&) = default;
  RstWriteTIFFMRCOption& operator=(const RstWriteTIFFMRCOption&) = default;
  ~RstWriteTIFFMRCOption() override = default;

  uint32_t background_reduction = 1;
  uint32_t foreground_reduction = 1;
  int layer_mode = 1;
  CountedPointer<RstCodingOption> foreground_coding_option;
  CountedPointer<RstCodingOption> background_coding_option;
};

// The preset of one layer IFD of an MRC page; the writer fills in the layer
// number and the stripe index.
class RstWriteTIFFMRCChildOption : public RstWriteTIFFOption {
 public:
  RstWriteTIFFMRCChildOption(unsigned x_resolution, unsigned y_resolution,
                             const RstCodingOption* coding_option);
  RstWriteTIFFMRCChildOption(const RstWriteTIFFMRCChildOption&) = default;
  RstWriteTIFFMRCChildOption& operator=(const RstWriteTIFFMRCChildOption&) = default;
  ~RstWriteTIFFMRCChildOption() override = default;
};
