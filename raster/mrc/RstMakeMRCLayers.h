// The layer makers of a mixed raster content page (ITU-T T.44): one colour
// page becomes a 1-bit mask (set bits select the foreground, colour type
// gray_reverse) and 8-bit colour layers of the page's size, for the TIFF-FX
// MRC writer. Each maker returns a list of nodes, mask first:
//   RstMakeMRC3Layers      mask (page segmentation, RstKORIB), background
//                          (RstMakeBack), foreground (RstMakeFore);
//   RstMakeMRC2LayersFore  mask (L at or below 180), foreground (16 x 16
//                          blocks);
//   RstMakeMRC2LayersBack  mask (dark near-neutral pixels), background
//                          (smoothed).
// The caller owns the nodes of a list and ends them; the layers read the page
// through tees and may be read independently of each other. A maker that
// fails returns an empty list: everything it built is ended again and the
// page stays with the caller.
//
// Every page must be 8 bits, 3 integer samples, raw lines without colour map,
// of the ITU L*a*b* colour type (compared by identity).
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/segment/RstMRCParam.h"

class RstMakeMRC3Layers {
 public:
  // Mask, background and foreground. The page and the mask are each held
  // whole in a page buffer, read while the list is made. A null page: -1
  // "RstMakeMRC3Layers::create()"; a null param: -2; another page: -3; a tee
  // not made: -1. A layer that cannot be made reports itself and fails the
  // list. `param` is only read.
  static std::vector<RstRead*> create(RstRead* page, const RstMRCParam* param);
  // create with an RstMRCParamWhiteBG of the given strip height (0: the page
  // as one strip), 16 x 16 foreground blocks and the block background.
  static std::vector<RstRead*> create_white_bg(RstRead* page, uint32_t strip_height);

  RstMakeMRC3Layers() = delete;
};

class RstMakeMRC2LayersFore {
 public:
  // Mask and foreground. A null page: -1 "RstMakeMRC2LayersFore::create()";
  // another page: -3; a tee not made: -1.
  static std::vector<RstRead*> create(RstRead* page);

  RstMakeMRC2LayersFore() = delete;
};

class RstMakeMRC2LayersBack {
 public:
  // Mask and background. A null page: -1 "RstMakeMRC2LayersBack::create()";
  // another page: -3; a tee not made: -1.
  static std::vector<RstRead*> create(RstRead* page);

  RstMakeMRC2LayersBack() = delete;
};
