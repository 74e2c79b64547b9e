/*
 * Separates a page into light and dark detail by comparing its gray values with their local mean,
 * and returns one mask per strip. RstQuabeCore puts the gray page and its mean behind a tee each
 * and thresholds their difference in both directions. Gray page and masks are cut into overlapping
 * stripes, or used whole when last_strip is 0, and RstQuabeStrip cleans the two masks of a strip
 * and merges them or keeps one. A node changes owner only once the create that takes it has
 * succeeded; until then its holder ends it on an early return.
 */
#include "raster/segment/RstQuabeCore.h"

#include <algorithm>
#include <cstdint>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/geometry/RstDivide.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"
#include "raster/segment/RstAverageFilterForQuabe.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstNodeList.h"
#include "raster/segment/RstRemoveBackground.h"
#include "raster/segment/RstRemoveDependency.h"
#include "raster/segment/RstStripe.h"

namespace {

constexpr const char* kText = "RstQuabeCore::create()";
constexpr const char* kStripText = "RstQuabeStrip::create()";

// The pre-mean at 400 dpi and above: the pixel, its left and right
// neighbours and the three pixels below them.
constexpr RstFilterWindow kPreMean{3, 2, 1, 0};
constexpr uint32_t kPreMeanDpi = 400;

// A tee with its spare over a source that `owner` holds: the whole page
// when `page` is set, else a ring of `lines` line buffers.
RstDivide* tee_with_spare(RstRead* source, bool page, uint64_t lines, RstNodeHolder<RstRead>& spare,
                          RstNodeHolder<RstRead>& owner) {
  // The sum is made in 64 bits and capped here, so a huge strip height cannot turn into a negative
  // line count.
  const int count = static_cast<int>(std::min<uint64_t>(lines, INT32_MAX));
  return page ? rst_tee_with_spare(source, 4, 8, spare, &owner)
              : rst_tee_with_spare(source, 2, count, spare, &owner);
}

// first - second floored at 0, over a reader of each tee taken in the order
// given, then set where the difference exceeds `threshold`.
RstRead* difference_mask(RstDivide* first_tee, RstDivide* second_tee, bool first_taken_first,
                         uint8_t threshold) {
  RstNodeHolder<RstRead> first, second;
  if (first_taken_first) {
    first.reset(first_tee->create_reader());
    if (first) second.reset(second_tee->create_reader());
  } else {
    second.reset(second_tee->create_reader());
    if (second) first.reset(first_tee->create_reader());
  }
  // When only one reader was made, its holder ends it here.
  if (!first || !second) return nullptr;
  RstPixelSubCommand subtract;
  RstNodeHolder<RstRead> difference(rst_consume(
      RstPixelBinaryOperation::create(first.get(), second.get(), subtract, 0, 0), first, second));
  if (!difference) return nullptr;
  return rst_consume(RstConvertBits8To1Threshold::create(difference.get(), threshold), difference);
}

bool gray_link(const RstHeader& h, uint32_t bits) {
  return h.bits_per_sample == bits && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.color_type && h.color_type->is_gray() && h.line_fits();
}

}  // namespace

std::vector<RstRead*> RstQuabeCore::create(RstRead* input, const RstQuabeParam* param,
                                           uint32_t last_strip) {
  RstCreateGuard guard(input);
  if (!input || !param) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return {};
  }
  const RstHeader h(*input);
  // The number of samples is not checked, since the conversion to gray below reduces it to one.
  if (h.bits_per_sample != 8 || h.sample_format != RstSampleFormat::kUnsigned ||
      h.encode_type != RstEncodeType::kRaw || h.width == 0 || h.height == 0) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return {};
  }
  const uint32_t n = last_strip;
  const uint32_t s = param->strip_height;
  const uint32_t d = param->window;

  RstRead* gray = RstTransformColorTo::create(input, RstColorType::gray());
  if (!gray) return {};
  // The conversion passes a gray page through; the caller's guard keeps it.
  RstNodeHolder<RstRead> g(gray == input ? nullptr : gray);
  if (param->dpi >= kPreMeanDpi) {
    RstRead* mean = RstAverageFilter::create(gray, kPreMean, nullptr);
    if (!mean) return {};
    // The mean now owns the conversion, so the holder must let go first; a plain reset would end a
    // node the mean still reads.
    g.release();
    g.reset(mean);
    gray = mean;
  }

  // The spare readers are declared before everything they keep alive, so
  // they end last on every path.
  RstNodeHolder<RstRead> spare_g, spare_m;
  // The gray tee holds d - 1 rows more than the mean tee, for the rows the window spans: with s =
  // 100 and d = 15 it has 114 lines against 100.
  RstDivide* tee_g = tee_with_spare(gray, n == 0, uint64_t{s} + d - 1, spare_g, g);
  if (!tee_g) return {};

  RstNodeHolder<RstRead> reader(tee_g->create_reader());
  if (!reader) return {};
  // The window is centred for an odd d: with d = 15 it reaches 7 pixels to either side and 7 rows
  // up and down.
  RstNodeHolder<RstRead> mean(rst_consume(
      RstAverageFilterForQuabe::create(reader.get(), RstFilterWindow{d, d, d / 2, d / 2}), reader));
  if (!mean) return {};
  RstDivide* tee_m = tee_with_spare(mean.get(), n == 0, s, spare_m, mean);
  if (!tee_m) return {};

  // Gray minus mean: a pixel of 180 over a mean of 150 gives 30 and is set at a threshold of 20.
  // In the dark mask below the same pixel gives -30, floored to 0, and stays clear.
  RstNodeHolder<RstRead> light(difference_mask(tee_g, tee_m, false, param->light_threshold));
  if (!light) return {};
  RstNodeHolder<RstRead> dark(difference_mask(tee_m, tee_g, false, param->dark_threshold));
  if (!dark) return {};

  RstNodeList strips;
  if (n == 0) {
    // One more reader of the gray tee, beside those of the mean and the two masks; the strip gets
    // the gray values from it.
    RstNodeHolder<RstRead> last(tee_g->create_reader());
    if (!last) return {};
    if (!strips.make(1, kText)) return {};
    RstRead* strip = rst_consume(RstQuabeStrip::create(last.get(), light.get(), dark.get(), param),
                                 last, light, dark);
    if (!strip) return {};
    strips.put(0, strip);
  } else {
    RstNodeHolder<RstRead> last(tee_g->create_reader());
    if (!last) return {};
    const uint32_t o = param->overlap;
    // The stripes overlap by o rows: a tee of o line buffers.
    const int tee_lines = static_cast<int>(std::min<uint32_t>(o, INT32_MAX));
    RstNodeList grays(rst_consume_list(RstStripe::create(last.get(), s, o, 2, tee_lines), last));
    if (grays.size() == 0) return {};
    RstNodeList lights(rst_consume_list(RstStripe::create(light.get(), s, o, 2, tee_lines), light));
    if (lights.size() == 0) return {};
    RstNodeList darks(rst_consume_list(RstStripe::create(dark.get(), s, o, 2, tee_lines), dark));
    if (darks.size() == 0) return {};
    // last_strip is an index, so 3 asks for four strips. In 64 bits the largest index does not
    // wrap to 0.
    const uint64_t wanted = uint64_t{n} + 1;
    if (grays.size() < wanted || lights.size() < wanted || darks.size() < wanted) {
      rst_report(RST_STATUS_BAD_LINK, kText);
      return {};
    }
    // Strips beyond the last one asked for are not used.
    grays.truncate(wanted);
    lights.truncate(wanted);
    darks.truncate(wanted);
    if (!strips.make(wanted, kText)) return {};
    for (size_t i = 0; i < wanted; ++i) {
      RstRead* strip = RstQuabeStrip::create(grays[i], lights[i], darks[i], param);
      if (!strip) return {};
      // The stripes leave their lists only now that the strip owns them. Had the create failed,
      // the lists would still hold and end them.
      grays.take(i);
      lights.take(i);
      darks.take(i);
      strips.put(i, strip);
    }
  }
  // The finished strips hold readers of their own, so the spares are no longer needed to keep the
  // tees alive.
  spare_m.reset();
  spare_g.reset();
  return rst_create_end(strips.release(), guard);
}

RstRead* RstQuabeStrip::create(RstRead* gray, RstRead* light, RstRead* dark,
                               const RstQuabeParam* param) {
  RstCreateGuard guard(gray, light, dark);
  if (!gray || !light || !dark || !param) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kStripText);
    return nullptr;
  }
  // The three inputs are read in step, row by row, so their sizes must agree.
  const RstHeader g(*gray), l(*light), k(*dark);
  if (!gray_link(g, 8) || !gray_link(l, 1) || !gray_link(k, 1) || l.width != g.width ||
      k.width != g.width || l.height != g.height || k.height != g.height) {
    rst_report(RST_STATUS_BAD_LINK, kStripText);
    return nullptr;
  }
  // A tee without buffers: each cleaning stage reads the whole gray strip
  // while it is made. Its spare reader is taken first and ended last.
  RstNodeHolder<RstRead> spare;
  RstDivide* tee = rst_tee_with_spare(gray, 0, 8, spare);
  if (!tee) return nullptr;

  // Filled while the cleaning stages are made, so the choice of layers below is settled before the
  // strip delivers a row.
  uint8_t light_kept = 0, dark_kept = 0;
  RstNodeHolder<RstRead> reader(tee->create_reader());
  if (!reader) return nullptr;
  RstNodeHolder<RstRead> a(rst_consume(
      RstRemoveDependency::create(reader.get(), light, true, param, &light_kept), reader));
  if (!a) return nullptr;
  // The first reader now belongs to the light stage; the dark stage needs its own to see the gray
  // strip from the top.
  reader.reset(tee->create_reader());
  if (!reader) return nullptr;
  RstNodeHolder<RstRead> b(rst_consume(
      RstRemoveDependency::create(reader.get(), dark, true, param, &dark_kept), reader));
  if (!b) return nullptr;

  RstRead* result = nullptr;
  const uint32_t mode = param->merge_mode;
  // Both layers are merged only if both were kept. Otherwise mode 1 takes the light layer, kept or
  // not, mode 0 the dark one, and mode 2 the light one if kept, else the dark one.
  if (light_kept && dark_kept) {
    reader.reset(tee->create_reader());
    if (!reader) return nullptr;
    result = rst_consume(
        RstRemoveBackground::create(reader.get(), a.get(), b.get(), param->closing_size, mode),
        reader, a, b);
  } else if (mode == 1 || (mode == 2 && light_kept)) {
    // The unused layer is ended here, as it does not become part of the result.
    b.reset();
    result = rst_consume(RstEncodeRLE::create(a.get()), a);
  } else if (mode == 0 || mode == 2) {
    a.reset();
    result = rst_consume(RstEncodeRLE::create(b.get()), b);
  } else {
    // Reached only when a layer was not kept; with both kept, the mode goes to RstRemoveBackground
    // as it is.
    rst_report(RST_STATUS_BAD_ARGUMENT, kStripText);
    return nullptr;
  }
  if (!result) return nullptr;
  // The result holds a reader of the tee through the layers it took over, so the spare can go.
  spare.reset();
  return rst_create_end(result, guard);
}
