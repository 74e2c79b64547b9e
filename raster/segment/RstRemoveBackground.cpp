#include "raster/segment/RstRemoveBackground.h"

#include <cmath>
#include <new>
#include <vector>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstExpansionFilter1.h"
#include "raster/filters/RstHistogram.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/geometry/RstDivide.h"
#include "raster/pixelops/RstPixelBinaryOperationSameSizeRLECommon.h"
#include "raster/segment/RstConvertBits32To1Threshold.h"
#include "raster/segment/RstLabelHistogram.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstModifyLabelRLE.h"

namespace {

constexpr const char* kText = "RstRemoveBackground::create()";
constexpr int kMaskTeeLines = 8;

using Holder = RstNodeHolder<RstRead>;

bool mask_ok(const RstHeader& h, const RstHeader& gray) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && !h.colormap &&
         (h.encode_type == RstEncodeType::kRaw || h.encode_type == RstEncodeType::kRunLength) &&
         h.width == gray.width && h.height == gray.height;
}

bool runs_of(RstRead* node) { return RstHeader(*node).encode_type == RstEncodeType::kRunLength; }

// A mask in run-length lines: raw lines encoded, run-length lines as they
// are. Null when the encoder failed (reported), the node then staying with
// the caller.
RstRead* as_runs(RstRead* node) { return runs_of(node) ? node : RstEncodeRLE::create(node); }

// Moves `node`, made over what `holder` held, into the holder.
void take(Holder& holder, RstRead* node) {
  holder.release();
  holder.reset(node);
}

// A tee over a mask that is read several times: the whole raw image held,
// or every run-length line read. Its first reader goes to `first`, which
// keeps the tee. False after a failure; the mask then stays with the caller.
RstDivide* mask_tee(RstRead* mask, Holder& first) {
  RstDivide* tee = RstDivide::create(mask, runs_of(mask) ? 3 : 4, kMaskTeeLines);
  if (!tee) return nullptr;
  RstNodeHolder<RstDivide> held(tee);
  first.reset(tee->create_reader());
  if (!first) return nullptr;
  held.release();
  return tee;
}

// A reader of `tee` as run-length lines, or null (everything made ended).
RstRead* runs_reader(RstDivide* tee) {
  RstRead* reader = tee->create_reader();
  if (!reader) return nullptr;
  Holder held(reader);
  RstRead* runs = as_runs(reader);
  if (!runs) return nullptr;
  held.release();
  return runs;
}

// One mask's components under the labels: the labels restricted to the
// mask's pixels, under a tee whose first reader goes to `restricted`; a
// second reader comes back for the histogram stage. Null after a failure.
RstRead* restricted_labels(RstDivide* label_tee, RstDivide* mask_tee, Holder& restricted) {
  RstRead* labels = label_tee->create_reader();
  if (!labels) return nullptr;
  Holder held_labels(labels);
  RstRead* mask = runs_reader(mask_tee);
  if (!mask) return nullptr;
  Holder held_mask(mask);
  RstRead* both = RstPixelAndSameSizeRLEN32_RLE1::create({labels, mask});
  if (!both) return nullptr;
  held_labels.release();
  held_mask.release();
  RstDivide* tee = RstDivide::create(both, 0, kMaskTeeLines);
  if (!tee) {
    both->end();
    return nullptr;
  }
  RstNodeHolder<RstDivide> held_tee(tee);
  restricted.reset(tee->create_reader());
  if (!restricted) return nullptr;
  held_tee.release();
  return tee->create_reader();
}

// The result of one mask: its labels without the zeroed entries of `copy`
// when any was zeroed (the mask's source then ended), else the source in
// run-length lines (its labels ended). Null after a failure.
RstRead* mask_result(Holder& source, Holder& labels, std::vector<RstLabelRect>& copy, bool zeroed) {
  if (zeroed) {
    source.reset();
    RstRead* kept = RstRemoveLabelRLE::create(labels.get(), &copy, false);
    if (!kept) return nullptr;
    take(labels, kept);
    RstRead* bits = RstConvertBits32To1ThresholdRLE::create(kept, 0, RstColorType::gray_reverse());
    if (!bits) return nullptr;
    labels.release();
    return bits;
  }
  labels.reset();
  RstRead* runs = as_runs(source.get());
  if (!runs) return nullptr;
  source.release();
  return runs;
}

// The union of two run-length masks, or null (both inputs ended).
RstRead* union_of(RstRead* a, RstRead* b) {
  Holder ha(a), hb(b);
  RstRead* both = RstPixelOr::create({a, b}, 0, 0);
  if (!both) return nullptr;
  ha.release();
  hb.release();
  return both;
}

}  // namespace

RstRead* RstRemoveBackground::create(RstRead* gray, RstRead* light, RstRead* dark, uint32_t closing,
                                     uint32_t mode) {
  RstCreateGuard guard(gray, light, dark);
  if (!gray || !light || !dark || closing == 0 || mode > 2) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader g(*gray);
  if (!rst_plain_8bit(g, 1) || !mask_ok(RstHeader(*light), g) || !mask_ok(RstHeader(*dark), g)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  const bool want_light = mode != 0;
  const bool want_dark = mode != 1;

  // Each mask is buffered once; its first reader is set aside for the result.
  Holder light_source, dark_source;
  RstDivide* light_tee = mask_tee(light, light_source);
  if (!light_tee) return nullptr;
  RstDivide* dark_tee = mask_tee(dark, dark_source);
  if (!dark_tee) return nullptr;

  // The union, closed, and its components.
  RstRead* light_runs = runs_reader(light_tee);
  if (!light_runs) return nullptr;
  RstRead* dark_runs = runs_reader(dark_tee);
  if (!dark_runs) {
    light_runs->end();
    return nullptr;
  }
  Holder closed(union_of(light_runs, dark_runs));
  if (!closed) return nullptr;
  RstRead* grown = RstExpansionFilter1::create(closed.get(), closing);
  if (!grown) return nullptr;
  take(closed, grown);
  RstRead* shrunk = RstShrinkFilter1::create(grown, closing);
  if (!shrunk) return nullptr;
  take(closed, shrunk);
  uint32_t count = 0;
  std::vector<RstLabelRect> rects;
  RstRead* labelled = RstGetLabelRectInfoRLE::create(shrunk, &count, &rects);
  if (!labelled) return nullptr;
  Holder labels(labelled);
  closed.release();

  if (count == 0) {
    labels.reset();
    RstRead* result = nullptr;
    if (mode == 1) {
      dark_source.reset();
      result = as_runs(light_source.get());
      if (!result) return nullptr;
      light_source.release();
    } else if (mode == 0) {
      light_source.reset();
      result = as_runs(dark_source.get());
      if (!result) return nullptr;
      dark_source.release();
    } else {
      RstRead* a = as_runs(light_source.get());
      if (!a) return nullptr;
      light_source.release();
      RstRead* b = as_runs(dark_source.get());
      if (!b) {
        a->end();
        return nullptr;
      }
      dark_source.release();
      result = union_of(a, b);
      if (!result) return nullptr;
    }
    gray->end();
    return rst_create_end(result, guard);
  }
  if (count > static_cast<uint32_t>(INT32_MAX)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  const int32_t labels_count = static_cast<int32_t>(count);

  // The label tee; its first reader is kept for the ring histograms.
  RstDivide* label_tee = RstDivide::create(labels.get(), 0, kMaskTeeLines);
  if (!label_tee) return nullptr;
  labels.release();
  RstNodeHolder<RstDivide> held_label_tee(label_tee);
  Holder label_source(label_tee->create_reader());
  if (!label_source) return nullptr;
  held_label_tee.release();

  // Per-label histograms of gray under each mask's part of each component.
  Holder light_labels, dark_labels, chain;
  std::vector<RstHistogramDataArray> light_hist, dark_hist;
  RstRead* reader = restricted_labels(label_tee, light_tee, light_labels);
  if (!reader) return nullptr;
  RstRead* hist_light =
      RstLabelHistogramForAllLabelRLE::create(gray, reader, &light_hist, labels_count);
  if (!hist_light) {
    reader->end();
    return nullptr;
  }
  chain.reset(hist_light);
  reader = restricted_labels(label_tee, dark_tee, dark_labels);
  if (!reader) return nullptr;
  RstRead* hist_dark =
      RstLabelHistogramForAllLabelRLE::create(hist_light, reader, &dark_hist, labels_count);
  if (!hist_dark) {
    reader->end();
    return nullptr;
  }
  take(chain, hist_dark);

  std::vector<RstLabelRect> light_copy, dark_copy;
  try {
    light_copy = rects;
    dark_copy = rects;
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }

  // Components with pixels of both masks; the others leave the main list.
  const RstHistogramDataArray& lh = light_hist[0];
  const RstHistogramDataArray& dh = dark_hist[0];
  uint32_t highest_mixed = 0;
  for (uint32_t k = 1; k <= count; ++k) {
    if (lh.total(k) > 0 && dh.total(k) > 0) {
      highest_mixed = k;
    } else {
      rects[k] = {};
    }
  }
  bool light_zeroed = false, dark_zeroed = false;
  const auto drop = [&](bool light_part, uint32_t k) {
    (light_part ? light_copy : dark_copy)[k] = {};
    (light_part ? light_zeroed : dark_zeroed) = true;
  };
  if (highest_mixed > 0) {
    RstHistogramDataArray ring(static_cast<int>(highest_mixed), 8);
    if (ring.histograms().size() != highest_mixed) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return nullptr;
    }
    RstRead* mixed = RstRemoveLabelRLE::create(label_source.get(), &rects, false);
    if (!mixed) return nullptr;
    take(label_source, mixed);
    RstRead* around = RstLabelHistogramForAllLabelOuterContourRLE::create(
        chain.get(), mixed, &ring, static_cast<int32_t>(highest_mixed));
    if (!around) return nullptr;
    label_source.release();  // used up by the ring histograms
    take(chain, around);
    for (uint32_t k = 1; k <= highest_mixed; ++k) {
      if (rects[k].removed()) continue;
      if (ring.total(k) > 0) {
        const double o = ring.mean(k);
        drop(std::fabs(o - dh.mean(k)) > std::fabs(o - lh.mean(k)), k);
      } else {
        drop(lh.total(k) < dh.total(k), k);
      }
    }
  } else {
    label_source.reset();
  }
  chain.reset();

  RstRead* light_result = nullptr;
  RstRead* dark_result = nullptr;
  if (want_light) {
    light_result = mask_result(light_source, light_labels, light_copy, light_zeroed);
    if (!light_result) return nullptr;
  } else {
    light_source.reset();
    light_labels.reset();
  }
  Holder held_light(light_result);
  if (want_dark) {
    dark_result = mask_result(dark_source, dark_labels, dark_copy, dark_zeroed);
    if (!dark_result) return nullptr;
  } else {
    dark_source.reset();
    dark_labels.reset();
  }
  RstRead* result = nullptr;
  if (mode == 2) {
    held_light.release();
    result = union_of(light_result, dark_result);
    if (!result) return nullptr;
  } else {
    result = held_light.release();
    if (!result) result = dark_result;
  }
  return rst_create_end(result, guard);
}
