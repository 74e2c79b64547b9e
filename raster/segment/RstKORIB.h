// The page segmentation: an 8-bit L*a*b* page to the 1-bit text mask of a
// mixed raster content page. The page is cut into horizontal strips, each
// segmented by RstKORIBStrip from the text strokes of the stroke extractor,
// and the strip masks are merged into one page mask (set bits text, colour
// type gray_reverse).
//
// The run-time class of the parameter object chooses the variant:
// - white background (any RstMRCParam but an RstMRCParamColorBG):
//   contiguous strips, strokes from RstQuabeForKORIB on the inverted
//   lightness, sizes for 400 dpi, each strip mask dilated by 2 x 2;
// - coloured background (RstMRCParamColorBG): strips that overlap, strokes
//   from RstQuabeCore on the page, sizes for the parameter's dpi; an
//   overlap of 75 (half the stroke extractor's window at 400 dpi) follows
//   the window at other resolutions; overlapping rows are ORed.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"
#include "raster/segment/RstMRCParam.h"
#include "raster/segment/RstQuabeParam.h"

class RstKORIB {
 public:
  // `page`: rst_lab_page (8 bits, 3 integer samples, raw lines, no colour
  // map, an L*a*b* colour type); `param`: read, not kept; `reverse_text`:
  // handed to RstQuabeForKORIB (white background only). Returns the page
  // mask, which owns the page. A null param, a coloured background with a
  // dpi below RstKORIBStrip::kLeastDpi or an overlap not below the strip
  // height: -2 "RstKORIB::create()"; a null page: -2; another page, one
  // without rows or columns, or stripe or stroke lists holding fewer nodes
  // than there are strips: -3; a tee not made: -1. A failing stage reports
  // itself. On failure the page stays with the caller.
  static RstRead* create(RstRead* page, const RstMRCParam* param, bool reverse_text);

  // The stroke-extractor record of the coloured background for strip height
  // `strip_height`, `overlap` and `dpi` (the overlap as given; window and
  // sizes scale with the dpi).
  static RstQuabeParam quabe_param(uint32_t strip_height, uint32_t overlap, uint32_t dpi);

  RstKORIB() = delete;
};
