// The settings of the three-layer MRC segmentation. The layer makers hand
// them to the page segmentation (RstKORIB) and read the layer settings from
// them; the object belongs to the caller and is only read. The kind of
// background is told by the run-time class: RstMRCParamWhiteBG selects the
// white-background segmentation, RstMRCParamColorBG the one for coloured
// backgrounds with its resolution and strip overlap.
#pragma once

#include <cstdint>

class RstMRCParam {
 public:
  RstMRCParam() = default;
  RstMRCParam(const RstMRCParam&) = default;
  RstMRCParam& operator=(const RstMRCParam&) = default;
  virtual ~RstMRCParam() = default;

  uint32_t strip_height = 0;    // rows per segmentation strip (0: the page height)
  int32_t fore_block_type = 0;  // foreground blocks: 1 8 x 8, 8 32 x 32, other 16 x 16
  int32_t back_mode = 0;        // background: 0 smoothed, 1 blocks
};

class RstMRCParamWhiteBG : public RstMRCParam {};

class RstMRCParamColorBG : public RstMRCParam {
 public:
  uint32_t dpi = 0;      // page resolution
  uint32_t overlap = 0;  // rows shared by neighbouring segmentation strips
};
