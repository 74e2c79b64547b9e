#include "raster/segment/RstQuabeForKORIB.h"

#include <algorithm>
#include <cstdint>

#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstPixelNot.h"
#include "raster/color/RstReduceTone256To2Threshold.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelOr.h"
#include "raster/filters/RstPixelSub.h"
#include "raster/geometry/RstDivide.h"
#include "raster/segment/RstExtractLine.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstNodeList.h"
#include "raster/segment/RstRemoveDependency.h"
#include "raster/segment/RstStripe.h"

namespace {

constexpr const char* kText = "RstQuabeForKORIB::create()";

// The local-contrast window and the lines the page tee keeps for it (the
// mean reads 60 lines ahead of the direct reader).
constexpr RstFilterWindow kContrastWindow{121, 121, 60, 60};
constexpr int kPageTeeLines = 121;
// The coarsest detection, at scale 12, reads furthest ahead.
constexpr int kPatternTeeLines = 150;
// The detections ORed together: (scale, kernel type).
constexpr struct {
  uint32_t scale;
  int kernel_type;
} kDetections[] = {{2, 1}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}};

// A ring tee of `lines` buffers with its spare; -1 kText when the tee
// cannot be made.
RstDivide* tee_with_spare(RstRead* source, int lines, RstNodeHolder<RstRead>& spare,
                          RstNodeHolder<RstRead>* owner = nullptr) {
  RstDivide* tee = rst_tee_with_spare(source, 2, lines, spare, owner);
  if (!tee) rst_report(RST_STATUS_NO_MEMORY, kText);
  return tee;
}

// 255 where the pixel stands out of the mean of its window by more than the
// threshold (towards dark), else 0; over two readers of `tee`.
RstRead* contrast_mask(RstDivide* tee, bool reverse_text) {
  const uint8_t fill = 0;
  RstNodeHolder<RstRead> pixel;
  if (!reverse_text) {
    pixel.reset(tee->create_reader());
    if (!pixel) return nullptr;
  }
  RstNodeHolder<RstRead> reader(tee->create_reader());
  if (!reader) return nullptr;
  RstNodeHolder<RstRead> mean(
      rst_consume(RstAverageFilter::create(reader.get(), kContrastWindow, &fill), reader));
  if (!mean) return nullptr;
  if (reverse_text) {
    pixel.reset(tee->create_reader());
    if (!pixel) return nullptr;
  }
  RstNodeHolder<RstRead> difference(
      reverse_text
          ? rst_consume(RstPixelSub::create({mean.get(), pixel.get()}, 0, 0), mean, pixel)
          : rst_consume(RstPixelSub::create({pixel.get(), mean.get()}, 0, 0), pixel, mean));
  if (!difference) return nullptr;
  const uint8_t threshold = reverse_text ? 60 : 40;
  return rst_consume(RstReduceTone256To2Threshold::create(difference.get(), threshold, 0, 255),
                     difference);
}

// The OR of the seven detections over a tee of the pattern source (taken
// over by the result, or ended on failure).
RstRead* strokes(RstRead* pattern, bool reverse_text) {
  RstNodeHolder<RstRead> spare;
  RstNodeHolder<RstRead> held_pattern(pattern);
  RstDivide* tee = tee_with_spare(pattern, kPatternTeeLines, spare, &held_pattern);
  if (!tee) return nullptr;
  RstNodeHolder<RstRead> result;
  for (const auto& d : kDetections) {
    RstNodeHolder<RstRead> reader(tee->create_reader());
    if (!reader) return nullptr;
    RstNodeHolder<RstRead> found(rst_consume(
        RstExtractLine::create(reader.get(), d.scale, d.kernel_type, reverse_text), reader));
    if (!found) return nullptr;
    if (!result) {
      result.reset(found.release());
      continue;
    }
    RstRead* both =
        rst_consume(RstPixelOr::create({result.get(), found.get()}, 0, 0), result, found);
    if (!both) return nullptr;
    result.reset(both);
  }
  return result.release();
}

}  // namespace

std::vector<RstRead*> RstQuabeForKORIB::create(RstRead* input, uint32_t strip_height,
                                               bool reverse_text) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return {};
  }
  const RstHeader h(*input);
  // An empty image is refused here, before the strip count divides by its
  // height.
  if (!rst_plain_8bit(h, 1) || h.width == 0 || h.height == 0) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return {};
  }
  const uint32_t strip = strip_height == 0 || strip_height > h.height ? h.height : strip_height;

  // The spare reader of the page tee is declared first, so that it ends
  // last on every path.
  RstNodeHolder<RstRead> spare;
  // Each strip's cleaning labels its whole mask strip, which reads the page
  // up to the pattern tee's reach below the strip, before it reads the gray
  // strip from its first row: the page tee keeps those lines too, so that
  // the gray strip never has the page read again from the top.
  const uint64_t behind = uint64_t{strip} + kPatternTeeLines + kContrastWindow.height;
  const int page_lines = static_cast<int>(std::max<uint64_t>(
      kPageTeeLines, std::min<uint64_t>({behind, h.height, uint64_t{INT32_MAX}})));
  RstDivide* page = tee_with_spare(input, page_lines, spare);
  if (!page) return {};

  RstNodeHolder<RstRead> contrast(contrast_mask(page, reverse_text));
  if (!contrast) return {};

  RstNodeHolder<RstRead> pattern(page->create_reader());
  if (!pattern) return {};
  if (reverse_text) {
    RstRead* inverted = rst_consume(RstPixelNot::create(pattern.get()), pattern);
    if (!inverted) return {};
    pattern.reset(inverted);
  }
  RstNodeHolder<RstRead> found(strokes(pattern.release(), reverse_text));
  if (!found) return {};

  RstNodeHolder<RstRead> both(
      rst_consume(RstPixelAnd::create({contrast.get(), found.get()}, 0, 0), contrast, found));
  if (!both) return {};
  RstNodeHolder<RstRead> mask(
      rst_consume(RstConvertBits8To1Threshold::create(both.get(), 128), both));
  if (!mask) return {};

  const uint32_t count = h.height / strip + (h.height % strip != 0 ? 1 : 0);
  std::vector<uint32_t> heights;
  if (!rst_make_list(heights, count, kText)) return {};
  for (uint32_t& v : heights) v = strip;

  RstNodeHolder<RstRead> gray_source(page->create_reader());
  if (!gray_source) return {};
  RstNodeList grays(
      rst_consume_list(RstStripe::create(gray_source.get(), heights, 0, 8), gray_source));
  if (grays.size() != count) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return {};
  }
  RstNodeList masks(rst_consume_list(RstStripe::create(mask.get(), heights, 0, 8), mask));
  if (masks.size() != count) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return {};
  }
  for (size_t i = 0; i < count; ++i) {
    RstRead* cleaned = RstRemoveDependency::create(grays[i], masks[i], false, nullptr, nullptr);
    if (!cleaned) return {};
    grays.take(i);
    masks.take(i);
    masks.put(i, cleaned);
  }
  spare.reset();
  return rst_create_end(masks.release(), guard);
}
