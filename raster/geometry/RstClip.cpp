/*
 * Cuts a rectangle out of an image by putting a column clip on top of a height clip, both picked
 * by the input's encode type. The height clip lies below, so lines outside the rectangle never
 * reach the column clip. Either clip may return its input when it has nothing to cut, which is
 * recognised by comparing pointers.
 */
#include "raster/geometry/RstClip.h"

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstClipHeight.h"
#include "raster/geometry/RstClipWidth.h"
#include "raster/geometry/RstClipWidthRLE.h"

namespace {

using Maker = RstRead* (*)(RstRead*, uint32_t, uint32_t);

// The column clip over the height clip. A height clip made here is ended
// again when the column clip fails, so that the input goes back to the
// caller alone.
RstRead* clip_both(RstRead* node, uint32_t x, uint32_t y, uint32_t w, uint32_t h, Maker height_clip,
                   Maker width_clip) {
  RstRead* rows = height_clip(node, y, h);
  // When the height clip had nothing to cut, `rows` is the caller's own node and must not be held,
  // or a failing column clip would end it.
  RstNodeHolder<RstRead> holder(rows != node ? rows : nullptr);
  RstRead* clip = width_clip(rows, x, w);
  if (clip) holder.release();
  return clip;
}

}  // namespace

RstRead* RstClip::create(RstRead* node, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  RstCreateGuard guard(node);
  if (!node) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstClip::create()");
    return nullptr;
  }
  const RstHeader in(*node);
  RstRead* clip = nullptr;
  if (in.encode_type == RstEncodeType::kRunLength) {
    clip = clip_both(node, x, y, w, h, RstClipHeightRLE::create, RstClipWidthRLE::create);
  } else if (in.encode_type == RstEncodeType::kRunLengthN) {
    // Settle the depth before a stage is built, so the default case has nothing to undo.
    Maker width_clip = nullptr;
    switch (in.bits_per_sample) {
      case 8:
        width_clip = RstClipWidthRLEN<uint8_t>::create;
        break;
      case 16:
        width_clip = RstClipWidthRLEN<uint16_t>::create;
        break;
      case 32:
        width_clip = RstClipWidthRLEN<uint32_t>::create;
        break;
      default:
        rst_report(RST_STATUS_BAD_LINK, "RstClip::create()");
        return nullptr;
    }
    clip = clip_both(node, x, y, w, h, RstClipHeightRLEN::create, width_clip);
  } else {
    clip = clip_both(node, x, y, w, h, RstClipHeight::create, RstClipWidth::create);
  }
  // Neither clip made a node, so there is none to put through the end step.
  if (clip == node) {
    guard.commit();
    return node;
  }
  return rst_create_end(clip, guard);
}
