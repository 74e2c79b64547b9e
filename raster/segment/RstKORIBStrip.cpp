#include "raster/segment/RstKORIBStrip.h"

#include <algorithm>
#include <cstdint>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstExpansionFilter.h"
#include "raster/filters/RstExpansionFilter1.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/filters/RstSobelFilter3x3.h"
#include "raster/geometry/RstDivide.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/segment/RstConvertBits32To1Threshold.h"
#include "raster/segment/RstConvertLabToiLab.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstLabelRect.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstNodeList.h"
#include "raster/segment/RstRemoveLabel.h"

namespace {

constexpr const char* kText = "RstKORIBStrip::create()";
constexpr const char* kJudgeText = "RstKORIBStrip::judge_solid_clabel()";

// Variance limits of a uniform part: L', a, b.
constexpr std::array<double, 3> kUniformLimits{80.0, 100.0, 100.0};
// Lightness edges: a Sobel magnitude above this is an edge.
constexpr uint8_t kEdgeThreshold = 120;
// Strokes and edges grow by this many pixels before they are cut out of the
// regions.
constexpr unsigned kStrokeMargin = 2;

// The sizes of a resolution, from those for 400 dpi, rounding down.
struct StripSizes {
  uint32_t region;     // a dark region narrower or lower than this is ignored
  uint32_t thin_line;  // a region without a solid block of about this width is ignored
  uint32_t part;       // a part smaller than this is not judged

  explicit StripSizes(uint32_t dpi)
      : region(scaled(dpi, 80)), thin_line(scaled(dpi, 50)), part(scaled(dpi, 30)) {}
  static uint32_t scaled(uint32_t dpi, uint32_t size) {
    return static_cast<uint32_t>(uint64_t{dpi} * size / 400);
  }
};

// A rectangle list in its pointer form, with the records freed on every
// way out.
struct RectList {
  std::vector<RstLabelRect*> rects;
  RectList() = default;
  RectList(const RectList&) = delete;
  RectList& operator=(const RectList&) = delete;
  ~RectList() { rst_free_label_rects(rects); }
};

bool plain_link(const RstHeader& h, uint32_t bits) {
  return h.bits_per_sample == bits && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.line_fits();
}

bool same_size(const RstHeader& a, const RstHeader& b) {
  return a.width == b.width && a.height == b.height;
}

// `made`, a create over the node of `held`, takes its place; false when it
// failed (the node stays held, to be ended).
bool then(RstNodeHolder<RstRead>& held, RstRead* made) {
  if (!made) return false;
  held.release();
  held.reset(made);
  return true;
}

// The OR of two held nodes, or their difference (first AND NOT second).
RstRead* combine(RstNodeHolder<RstRead>& first, RstNodeHolder<RstRead>& second, bool subtract) {
  RstPixelOrCommand or_command;
  RstPixelSubCommand sub_command;
  RstPixelBinaryOperationCommand& command =
      subtract ? static_cast<RstPixelBinaryOperationCommand&>(sub_command) : or_command;
  return rst_consume(RstPixelBinaryOperation::create(first.get(), second.get(), command, 0, 0),
                     first, second);
}

// The node under another colour type, lines unchanged.
RstRead* relabelled(RstRead* node, const RstColorType* type) {
  RstHeader h(*node);
  h.color_type = type;
  return RstReinterpret::create(node, h);
}

// One Sobel direction of the lightness, set above the edge threshold.
RstRead* edge_direction(RstDivide* tee, char direction) {
  RstNodeHolder<RstRead> edge(tee->create_reader());
  if (!edge || !then(edge, RstSobelFilter3x3::create(edge.get(), direction)) ||
      !then(edge, RstConvertBits8To1Threshold::create(edge.get(), kEdgeThreshold))) {
    return nullptr;
  }
  return edge.release();
}

// The horizontal and vertical lightness edges ORed, as a gray_reverse mask,
// over a tee of three lines over the caller's lightness strip.
RstRead* lightness_edges(RstRead* lightness) {
  RstNodeHolder<RstRead> spare;
  RstDivide* tee = rst_tee_with_spare(lightness, 2, 3, spare);
  if (!tee) return nullptr;
  RstNodeHolder<RstRead> horizontal(edge_direction(tee, 1));
  if (!horizontal) return nullptr;
  RstNodeHolder<RstRead> vertical(edge_direction(tee, 0));
  if (!vertical) return nullptr;
  RstNodeHolder<RstRead> edges(combine(horizontal, vertical, false));
  if (!edges || !then(edges, relabelled(edges.get(), RstColorType::gray_reverse()))) return nullptr;
  spare.reset();
  return edges.release();
}

// Whether the rectangle `inner` lies inside `outer`.
bool inside(const RstLabelRect& outer, const RstLabelRect& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && outer.x1 >= inner.x1 &&
         outer.y1 >= inner.y1;
}

// The strip's result where dark regions remain (region_labels: their label
// image, regions: their rectangles from entry 1): the strokes less those in
// picture regions. `ilab_left` receives the node left over from the iLab
// strip when the parts were measured over it.
RstRead* without_pictures(RstRead* ilab, RstRead* lightness, RstNodeHolder<RstRead>& region_labels,
                          RectList& regions, RstNodeHolder<RstRead>& strokes,
                          const StripSizes& sizes, RstNodeHolder<RstRead>& ilab_left) {
  // The spare readers are declared first: they end last on every path.
  // The region labels come from the thin-line removal, which holds the
  // whole strip and goes back to its first row on a reset: their tee keeps
  // no copy of its own.
  RstNodeHolder<RstRead> region_spare, stroke_spare;
  RstDivide* region_tee =
      rst_tee_with_spare(region_labels.get(), 0, 8, region_spare, &region_labels);
  if (!region_tee) return nullptr;
  RstNodeHolder<RstRead> region_kept(region_tee->create_reader());
  if (!region_kept) return nullptr;
  RstNodeHolder<RstRead> region_mask(region_tee->create_reader());
  if (!region_mask || !then(region_mask, RstConvertBits32To1Threshold::create(
                                             region_mask.get(), 0, RstColorType::gray_reverse()))) {
    return nullptr;
  }

  RstNodeHolder<RstRead> edges(lightness_edges(lightness));
  if (!edges) return nullptr;

  RstDivide* stroke_tee = rst_tee_with_spare(strokes.get(), 4, 8, stroke_spare, &strokes);
  if (!stroke_tee) return nullptr;
  RstNodeHolder<RstRead> result(stroke_tee->create_reader());
  if (!result) return nullptr;
  RstNodeHolder<RstRead> grown(stroke_tee->create_reader());
  if (!grown || !then(grown, combine(grown, edges, false)) ||
      !then(grown, RstExpansionFilter1::create(grown.get(), kStrokeMargin))) {
    return nullptr;
  }

  // Parts: the regions less the grown strokes and edges, labelled, the
  // small ones dropped and the rest numbered again.
  RstNodeHolder<RstRead> parts(combine(region_mask, grown, true));
  RectList part_rects;
  int32_t part_labels = 0;
  if (!parts || !then(parts, RstConvertBits1To8::create(parts.get(), 0, 255)) ||
      !then(parts,
            RstGetLabelRectInfo::create(parts.get(), 255, &part_labels, &part_rects.rects))) {
    return nullptr;
  }
  if (part_labels > 0 &&
      !then(parts, RstRemoveArea::create(parts.get(), &part_rects.rects,
                                         {sizes.part, sizes.part, sizes.part}, true, nullptr))) {
    return nullptr;
  }
  const size_t part_count = part_rects.rects.empty() ? 0 : part_rects.rects.size() - 1;

  bool picture = false;
  if (part_count > 0) {
    // The colour spread of each part on the averaged iLab strip.
    RstNodeHolder<RstRead> averaged(RstAverageFilter::create(ilab, {3, 3, 1, 1}, nullptr));
    if (!averaged) return nullptr;
    RstLabelHistogramList histograms;
    RstRead* measured = RstLabelHistogramForAllLabel::create(
        averaged.get(), parts.get(), &histograms, static_cast<int32_t>(part_count));
    if (!measured) return nullptr;
    averaged.release();
    parts.release();  // ended by the measuring
    ilab_left.reset(measured);

    std::vector<uint8_t> varied;
    if (!RstKORIBStrip::judge_solid_clabel(histograms, varied, kUniformLimits)) return nullptr;
    // A region that holds no varied part is no picture: its record is
    // zeroed, so that only the pictures stay in the region image.
    std::vector<RstLabelRect*>& r = regions.rects;
    for (size_t i = 1; i < r.size(); ++i) {
      bool holds_varied = false;
      for (size_t j = 1; j <= part_count && !holds_varied; ++j) {
        holds_varied = varied[j] != 0 && inside(*r[i], *part_rects.rects[j]);
      }
      if (holds_varied) {
        picture = true;
      } else {
        *r[i] = RstLabelRect{0, 0, 0, 0, 0};
      }
    }
  }
  parts.reset();

  if (picture) {
    if (!then(region_kept,
              RstRemoveArea::create(region_kept.get(), &regions.rects, false, nullptr)) ||
        !then(region_kept, RstConvertBits32To1Threshold::create(region_kept.get(), 0,
                                                                RstColorType::gray_reverse())) ||
        !then(result, combine(result, region_kept, true))) {
      return nullptr;
    }
  }
  // Without pictures the strokes stay whole and the region image is not
  // read again.
  region_kept.reset();
  stroke_spare.reset();
  region_spare.reset();
  return result.release();
}

}  // namespace

bool RstKORIBStrip::judge_solid_clabel(const RstLabelHistogramList& histograms,
                                       std::vector<uint8_t>& flags,
                                       const std::array<double, 3>& limits) {
  const size_t n = histograms.size();
  if (!rst_make_list(flags, n, kJudgeText)) return false;
  for (size_t k = 1; k < n; ++k) {
    const RstLabelChannelHistograms* channels = histograms[k].get();
    bool uniform = channels && channels->size() >= 3;
    for (size_t c = 0; uniform && c < 3; ++c) {
      const RstHistogramData* h = (*channels)[c].get();
      // A variance that is not a number fails the comparison: varied.
      uniform = h && limits[c] > h->variance();
    }
    flags[k] = uniform ? 0 : 1;
  }
  if (n > 0) flags[0] = 0;
  return true;
}

RstRead* RstKORIBStrip::create(RstRead* ilab, RstRead* lightness, RstRead* dark, RstRead* strokes,
                               uint32_t dpi, bool white_background) {
  RstCreateGuard guard(ilab, lightness, dark, strokes);
  // A resolution below kLeastDpi would make the thin-line width 0.
  if (!ilab || !lightness || !dark || !strokes || dpi < kLeastDpi) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader c(*ilab), l(*lightness), d(*dark), s(*strokes);
  if (!rst_lab_page(c) || !plain_link(l, 8) || !plain_link(d, 8) || !plain_link(s, 1) ||
      !same_size(c, l) || !same_size(c, d) || !same_size(c, s)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  const StripSizes sizes(dpi);

  // A set bit of the stroke mask is a stroke: the mask is read as
  // gray_reverse, so that the pixel operations below, which unify gray
  // senses, never invert it.
  RstNodeHolder<RstRead> result(relabelled(strokes, RstColorType::gray_reverse()));
  if (!result) return nullptr;

  // Dark regions, the small and thin ones dropped, the rest numbered from 1.
  RectList regions;
  int32_t region_labels_found = 0;
  RstNodeHolder<RstRead> region_labels(
      RstGetLabelRectInfo::create(dark, 255, &region_labels_found, &regions.rects));
  if (!region_labels) return nullptr;
  if (region_labels_found > 0 &&
      (!then(region_labels,
             RstRemoveArea::create(region_labels.get(), &regions.rects,
                                   {sizes.region, sizes.region, sizes.region}, false, nullptr)) ||
       !then(region_labels, RstRemoveThinLine::create(region_labels.get(), &regions.rects,
                                                      sizes.thin_line, true)))) {
    return nullptr;
  }

  RstNodeHolder<RstRead> ilab_left;
  if (regions.rects.size() <= 1) {
    // No region left: the strokes stay as they are.
    region_labels.reset();
    lightness->end();
  } else if (!then(result, without_pictures(ilab, lightness, region_labels, regions, result, sizes,
                                            ilab_left))) {
    return nullptr;
  }

  if (white_background) {
    const uint8_t zero = 0;
    if (!then(result, RstConvertBits1To8::create(result.get(), 0, 255)) ||
        !then(result, RstExpansionFilter::create(result.get(), {2, 2, 0, 0}, &zero, 255, 255)) ||
        !then(result, RstConvertBits8To1Threshold::create(result.get(), 128))) {
      return nullptr;
    }
  }
  // What is left of the iLab strip goes: the measuring chain over it, or
  // the strip itself when the parts were not measured.
  if (ilab_left) {
    ilab_left.reset();
  } else {
    ilab->end();
  }
  return rst_create_end(result.release(), guard);
}
