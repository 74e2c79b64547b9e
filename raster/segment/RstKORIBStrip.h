// One horizontal strip of the page segmentation: the strip's text-stroke
// mask less the strokes that lie in dark regions of varied colour
// (pictures). Dark regions are labelled from the dark-area strip; regions
// too small or thin are ignored; the rest of each region, once the strokes
// and lightness edges (dilated) are taken out, is cut into parts whose
// colour spread on the 3 x 3-averaged page decides: a region holding a
// varied part is a picture and loses every stroke inside it. For white
// backgrounds the result is dilated by a 2 x 2 window.
//
// The labellings and histograms read their whole inputs while the create
// runs: the strip's heavy work is done then, and the node returned reads
// the stroke mask (held by a page buffer) and the picture regions kept.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/segment/RstLabelHistogram.h"

class RstKORIBStrip {
 public:
  // The least resolution: below it the thin-line width (dpi x 50 / 400)
  // would be 0.
  static constexpr uint32_t kLeastDpi = 8;

  // `ilab`: the strip of the inverted-lightness page (RstConvertLabToiLab,
  // rst_lab_page); `lightness`: its L' channel; `dark`: 255 where the page
  // is dark, else 0 (both 8 bits, 1 sample, integer raw lines, no colour
  // map); `strokes`: 1 bit, 1 sample, integer raw lines, no colour map, a
  // set bit a stroke (whatever its colour type says). All of one size. The
  // sizes scale with `dpi` from those for 400 dpi (region 80, thin line 50,
  // part 30 pixels). Returns the strip mask, 1 bit raw lines of colour type
  // gray_reverse. A null input, or a dpi below kLeastDpi: -2
  // "RstKORIBStrip::create()"; other headers or sizes: -3. A failing stage
  // reports itself. On success the inputs belong to the result or have
  // been ended; on failure they stay with the caller.
  static RstRead* create(RstRead* ilab, RstRead* lightness, RstRead* dark, RstRead* strokes,
                         uint32_t dpi, bool white_background);

  // Flags one entry per histogram entry: 0 where the part's colour is
  // uniform (each channel's variance strictly below its limit, in the order
  // L', a, b), 1 where it is varied (a variance that is not a number, or a
  // part without its three histograms, counts as varied). Entry 0 is 0.
  // False after -1 "RstKORIBStrip::judge_solid_clabel()" when the flag list
  // cannot be sized.
  static bool judge_solid_clabel(const RstLabelHistogramList& histograms,
                                 std::vector<uint8_t>& flags, const std::array<double, 3>& limits);

  RstKORIBStrip() = delete;
};
