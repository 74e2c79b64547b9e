/*
 * Chooses one set of pixel attributes for a list of nodes and builds conversion stages on each
 * node until it delivers them. conform_all walks the headers, letting promote widen the target,
 * then passes each non-null entry to conform, which picks the stage chain from the target's depth
 * and map. The list is written only after the last entry has succeeded, so callers see either a
 * full replacement or their own pointers. The binarizing command given to the constructor is
 * needed only for 1-bit targets.
 */
#include "raster/geometry/RstConformAttribute.h"

#include <cstddef>
#include <deque>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/color/RstApplyColormap.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstReduceColor8xNTo8C.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstCreateGuard.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

constexpr const char* kConformText = "RstConformAttribute::conform()";

int channels_of(const RstColorType* type) { return type ? type->channels() : 0; }

// Both carry colour maps of the same depth that are one map or equal.
bool shares_colormap(const RstHeader& a, const RstHeader& b) {
  return a.colormap && b.colormap && a.bits_per_sample == b.bits_per_sample &&
         (a.colormap.get() == b.colormap.get() || *a.colormap == *b.colormap);
}

// The target takes raw lines from a raw entry, and more bits or channels
// from an entry that has them.
void promote(RstHeader& target, const RstHeader& h) {
  // One raw entry is enough to make the target raw, and no later entry turns it back.
  if (h.encode_type == RstEncodeType::kRaw) target.encode_type = RstEncodeType::kRaw;
  // Matters when a colour map has just been dropped: an indexed RGB header has 1 sample per pixel,
  // and without its map the target needs 3.
  if (target.color_type) target.samples_per_pixel = channels_of(target.color_type);
  const bool more_channels = channels_of(h.color_type) > channels_of(target.color_type);
  const bool no_fewer_channels = channels_of(h.color_type) >= channels_of(target.color_type);
  if (h.bits_per_sample > target.bits_per_sample) {
    target.bits_per_sample = h.bits_per_sample;
    // Depth and colour grow separately: an 8-bit RGB target meeting 16-bit grey becomes 16-bit
    // RGB. With equal channels the deeper entry's colour type wins, so 1-bit reversed grey meeting
    // 8-bit grey becomes 8-bit grey.
    if (no_fewer_channels) {
      target.color_type = h.color_type;
      target.samples_per_pixel = channels_of(h.color_type);
    }
  } else if (more_channels) {
    target.color_type = h.color_type;
    target.samples_per_pixel = channels_of(h.color_type);
  }
}

}  // namespace

RstConformAttribute::RstConformAttribute(const RstBinarize::BinarizeCommand* command)
    : command_(command) {
  if (!command) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstConformAttribute::RstConformAttribute()");
  }
}

bool RstConformAttribute::conform(RstRead*& node, const RstHeader& target, int type) {
  if (!node) return true;
  RstHeader h(*node);
  if (shares_colormap(target, h)) return true;

  RstCreateGuard guard(node);
  RstScaleStages stages(node);
  if (h.encode_type == RstEncodeType::kRunLength) {
    if (target.encode_type == RstEncodeType::kRunLength) {
      if (type == 0 && !stages.add(RstDecodeRLE::create(stages.top()))) return false;
      node = stages.end(guard);
      return node != nullptr;
    }
    const bool stays = (type == 1 || type == 2 || type == 3) && target.bits_per_sample == 1 &&
                       target.color_type == h.color_type;
    if (stays) return true;
    if (!stages.add(RstDecodeRLE::create(stages.top()))) return false;
    h = RstHeader(*stages.top());
  }

  if (target.bits_per_sample == 1) {
    if (target.colormap) {
      rst_report(RST_STATUS_BAD_ARGUMENT, kConformText);
      return false;
    }
    if (!command_) {
      rst_report(RST_STATUS_BAD_ARGUMENT, "RstConformAttribute::RstConformAttribute()");
      return false;
    }
    // Binarizing comes last, so the command works on samples already in the target's colour type,
    // with any map applied.
    if (!stages.add(RstTransformColorTo::create(stages.top(), target.color_type)) ||
        !stages.add(RstApplyColormap::create(stages.top())) ||
        !stages.add(command_->make(stages.top()))) {
      return false;
    }
    // Type 1 encodes whatever the target's line form is, type 2 follows the target, and types 0
    // and 3 leave the new 1-bit lines raw.
    const bool encode = type == 1 || (type == 2 && target.encode_type == RstEncodeType::kRunLength);
    if (encode && !stages.add(RstEncodeRLE::create(stages.top()))) return false;
  } else if (target.bits_per_sample == 8) {
    if (!stages.add(RstConvertBits1To8::create(stages.top(), 0, 255)) ||
        !stages.add(RstTransformColorTo::create(stages.top(), target.color_type)) ||
        !stages.add(RstApplyColormap::create(stages.top()))) {
      return false;
    }
    // The entry's own map has been applied by now, so its pixels are real colours that can be
    // matched to the target's map.
    if (target.colormap &&
        !stages.add(RstReduceColor8xNTo8CCmap::create(stages.top(), target.colormap))) {
      return false;
    }
  } else {
    rst_report(RST_STATUS_NOT_SUPPORTED, kConformText);
    return false;
  }
  RstRead* result = stages.end(guard);
  if (!result) return false;
  node = result;
  return true;
}

bool RstConformAttribute::conform_all(std::vector<RstRead*>& list, int mode, int type) {
  if (list.size() < 2) return true;
  size_t first = 0;
  while (first < list.size() && !list[first]) ++first;
  if (first == list.size()) return true;
  RstHeader target(*list[first]);
  // Kept because promote may turn the target raw. With type 2, a run-length 1-bit first entry
  // followed by a raw one gets its run-length form back below, and conform then encodes the
  // second.
  const RstHeader first_header = target;
  for (size_t i = first + 1; i < list.size(); ++i) {
    if (!list[i]) continue;
    const RstHeader h(*list[i]);
    if (shares_colormap(target, h)) continue;
    // The first entry that does not share the map drops it for the whole list and promotes the
    // target even in mode 1. Later entries promote it only in mode 0.
    if (target.colormap) {
      target.colormap = CountedPointer<RstColormap>();
      promote(target, h);
    } else if (mode == 0) {
      promote(target, h);
    }
  }
  if (target.colormap) return true;
  if (type == 2 && target.bits_per_sample == 1 && target.samples_per_pixel == 1) {
    target.encode_type = first_header.encode_type;
  }

  // Every entry is conformed under one guard, and the new stages are held
  // until all have succeeded: a failure ends them and leaves the list's own
  // nodes with the caller.
  RstCreateGuard guard(list);
  // A deque builds the stages in place and does not move them as it grows.
  std::deque<RstScaleStages> stages;
  for (RstRead* entry : list) stages.emplace_back(entry);
  for (RstScaleStages& stage : stages) {
    RstRead* node = stage.top();
    if (!node) continue;
    if (!conform(node, target, type) || !stage.add(node)) return false;
  }
  for (size_t i = 0; i < list.size(); ++i) list[i] = stages[i].release();
  guard.commit();
  return true;
}
