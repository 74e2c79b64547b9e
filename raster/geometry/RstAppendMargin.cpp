#include "raster/geometry/RstAppendMargin.h"

#include <new>
#include <vector>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/geometry/RstAlignX.h"
#include "raster/geometry/RstAlignY.h"

namespace {

bool margin_input_ok(const RstHeader& h) {
  if (h.sample_format != RstSampleFormat::kUnsigned) return false;
  if (h.bits_per_sample == 1 && h.samples_per_pixel == 1) {
    return h.encode_type == RstEncodeType::kRaw || h.encode_type == RstEncodeType::kRunLength;
  }
  return h.bits_per_sample == 8 && h.encode_type == RstEncodeType::kRaw &&
         (h.samples_per_pixel == 1 || h.samples_per_pixel == 3 || h.samples_per_pixel == 4);
}

// Bands of `before` and `after` lines (stacking) or pixels (side by side)
// around `node`, joined to it.
RstRead* append_margin(RstRead* node, uint32_t before, uint32_t after, const void* colour,
                       bool stacking, const char* text) {
  if (!node || !colour) {
    rst_report(RST_STATUS_BAD_ARGUMENT, text);
    return nullptr;
  }
  if (before == 0 && after == 0) return node;
  RstCreateGuard guard(node);
  const RstHeader h(*node);
  if (!margin_input_ok(h)) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return nullptr;
  }
  // A band has the image's format; only its height (or width) differs.
  auto band = [&](uint32_t size) {
    RstHeader b = h;
    (stacking ? b.height : b.width) = size;
    return RstGenerateConstantColorRaster::create(b, colour);
  };
  RstNodeHolder<RstRead> first;
  RstNodeHolder<RstRead> last;
  // A band that cannot be made has reported why.
  if (before != 0) {
    first.reset(band(before));
    if (!first) return nullptr;
  }
  if (after != 0) {
    last.reset(band(after));
    if (!last) return nullptr;
  }
  std::vector<RstRead*> parts;
  try {
    if (first) parts.push_back(first.get());
    parts.push_back(node);
    if (last) parts.push_back(last.get());
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return nullptr;
  }
  RstRead* join = stacking ? RstAlignY::create(parts) : RstAlignX::create(parts);
  if (!join) return nullptr;  // reported by the join; the holders end the bands
  // The join holds the bands now.
  first.release();
  last.release();
  return rst_create_end(join, guard);
}

}  // namespace

RstRead* RstAppendMarginHeight::create(RstRead* node, uint32_t top, uint32_t bottom,
                                       const void* colour) {
  return append_margin(node, top, bottom, colour, true, "RstAppendMarginHeight::create()");
}

RstRead* RstAppendMarginWidth::create(RstRead* node, uint32_t left, uint32_t right,
                                      const void* colour) {
  return append_margin(node, left, right, colour, false, "RstAppendMarginWidth::create()");
}

RstRead* rst_append_margins(RstRead* node, uint32_t top, uint32_t bottom, uint32_t left,
                            uint32_t right, uint8_t fill) {
  RstCreateGuard guard(node);
  RstRead* sides = RstAppendMarginWidth::create(node, left, right, &fill);
  if (!sides) return nullptr;
  // A width margin made here is ended again when the height margin fails, so
  // that the node goes back to the caller alone.
  RstNodeHolder<RstRead> holder(sides != node ? sides : nullptr);
  RstRead* padded = RstAppendMarginHeight::create(sides, top, bottom, &fill);
  if (!padded) return nullptr;
  holder.release();
  if (padded == node) {
    guard.commit();
    return node;
  }
  return rst_create_end(padded, guard);
}
