#include "raster/segment/RstRemoveDependency.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstHistogram.h"
#include "raster/geometry/RstClip.h"
#include "raster/geometry/RstDivide.h"
#include "raster/segment/RstConvertBits32To1Threshold.h"
#include "raster/segment/RstLabelHistogram.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstModifyLabelRLE.h"

namespace {

constexpr const char* kText = "RstRemoveDependency::create()";

// A component's ring must hold more than this share (in %) of its band, and
// the band is this wide on either side of its mean, in the reduced form.
constexpr uint32_t kSurroundPercent = 10;
constexpr uint32_t kGrayTolerance = 20;
// Components of this side or more are large (400 dpi) in the reduced form.
constexpr uint32_t kLargeSize = 400;
// Large components stay when one side is more than this many times the
// other; else when they fill at most this share (in %) of their box, and
// pass the frame test with these limits.
constexpr uint64_t kElongation = 10;
constexpr uint64_t kDensePercent = 20;
constexpr uint32_t kFramePercent = 100;
constexpr double kFrameAngle = 5.0;

bool mask_ok(const RstHeader& h, const RstHeader& gray) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.width == gray.width && h.height == gray.height;
}

// Sets `low` when the sum over a sliding window of the profile exceeds
// `limit` at a position in the first half, `high` in the second. The window
// of position c is 0 .. c + w while c < w, then c - w + 1 .. c + w, cut at
// the end; a window at least as wide as the profile takes all of it.
void profile_test(const std::vector<uint32_t>& counts, int64_t w, uint64_t limit, bool& low,
                  bool& high) {
  const int64_t n = static_cast<int64_t>(counts.size());
  if (w >= n) {
    uint64_t s = 0;
    for (uint32_t v : counts) s += v;
    low = high = s > limit;
    return;
  }
  uint64_t s = 0;
  int64_t first = 0, last = -1;  // the columns summed in s
  for (int64_t c = 0; c < n && !(low && high); ++c) {
    const int64_t want_last = std::min(n - 1, c + w);
    const int64_t want_first = c < w ? 0 : c - w + 1;
    while (last < want_last) s += counts[static_cast<size_t>(++last)];
    while (first < want_first) s -= counts[static_cast<size_t>(first++)];
    if (s > limit) (c < n / 2 ? low : high) = true;
  }
}

// The half-width of the sliding window for a profile of `n` entries across
// a side of `length`: truncated, never below 0, and capped at n (every
// window from n on takes the whole profile).
int64_t window_of(uint32_t length, double tangent, uint32_t n) {
  const double w = length * tangent * 0.5;
  if (!(w > 0)) return 0;
  if (w >= n) return n;
  return static_cast<int64_t>(w);
}

// The frame test of label k in the box (x0, y0, D, F) of the label tee's
// image: 1 framed, 0 not, -1 when a stage failed (reported by it).
int frame_test(RstDivide* tee, uint32_t k, uint32_t count, uint32_t x0, uint32_t y0, uint32_t d,
               uint32_t f) {
  RstRead* reader = tee->create_reader();
  if (!reader) return -1;
  RstNodeHolder<RstRead> chain(reader);
  // The label is kept before the clip, so that the label count is checked
  // against the whole image rather than the box.
  RstRead* one = RstExtractLabelRLE::create(reader, {k}, count, false);
  if (!one) return -1;
  chain.release();
  chain.reset(one);
  RstRead* box = RstClip::create(one, x0, y0, d, f);
  if (!box) return -1;
  if (box != one) {
    chain.release();
    chain.reset(box);
  }
  RstRead* bits = RstConvertBits32To1ThresholdRLE::create(box, 0, RstColorType::gray_reverse());
  if (!bits) return -1;
  chain.release();
  chain.reset(bits);
  RstProjectionData data;
  RstRead* profiles = RstProjectionDistribution::create(bits, &data);
  if (!profiles) return -1;
  chain.release();
  chain.reset(profiles);
  return RstRemoveDependency::judge_frame(data, kFramePercent, kFrameAngle) ? 1 : 0;
}

}  // namespace

bool RstRemoveDependency::judge_frame(const RstProjectionData& data, uint32_t percent,
                                      double angle) {
  const uint32_t w = data.width();
  const uint32_t h = data.height();
  double a = angle;
  a = a < 0 ? std::fmod(a, 180.0) : std::fmod(a, 360.0);
  const double t = std::tan(a * std::numbers::pi / 180.0);
  const int64_t wx = window_of(h, t, w);
  const int64_t wy = window_of(w, t, h);
  const uint64_t ex = uint64_t{percent} * h / 100;
  const uint64_t ey = uint64_t{percent} * w / 100;
  bool left = false, right = false, top = false, bottom = false;
  profile_test(data.columns(), wx, ex, left, right);
  profile_test(data.rows(), wy, ey, top, bottom);
  return (left && right && (top || bottom)) || (left != right && top && bottom);
}

RstRead* RstRemoveDependency::create(RstRead* gray, RstRead* mask, bool with_param,
                                     const RstQuabeParam* param, uint8_t* kept) {
  RstCreateGuard guard(gray, mask);
  if (!gray || !mask || (with_param && (!param || !kept))) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader g(*gray);
  if (!rst_plain_8bit(g, 1) || !mask_ok(RstHeader(*mask), g)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  const uint32_t percent = with_param ? param->surround_percent : kSurroundPercent;
  const uint32_t tolerance = with_param ? (param->gray_tolerance & 0xFF) : kGrayTolerance;
  const uint64_t large = with_param ? param->dpi : kLargeSize;

  uint32_t count = 0;
  std::vector<RstLabelRect> rects;
  RstRead* labelled = RstGetLabelRectInfoRLE::create(mask, &count, &rects);
  if (!labelled) return nullptr;
  // The label chain that ends in the result; then the histogram chain over gray.
  RstNodeHolder<RstRead> labels(labelled);
  RstNodeHolder<RstRead> histograms;

  if (with_param && count > 0) {
    // Components no wider and no higher than min_size go first, the others
    // renumbered 1 .. n.
    for (uint32_t k = 1; k <= count; ++k) {
      const RstLabelRect& r = rects[k];
      if (r.x1 - r.x0 + 1 <= param->min_size && r.y1 - r.y0 + 1 <= param->min_size) rects[k] = {};
    }
    RstRead* renumbered = RstRemoveLabelRLE::create(labels.get(), &rects, true);
    if (!renumbered) return nullptr;
    labels.release();
    labels.reset(renumbered);
    count = static_cast<uint32_t>(rects.size() - 1);
  }

  if (count > 0) {
    if (count > static_cast<uint32_t>(INT32_MAX)) {
      rst_report(RST_STATUS_BAD_LINK, kText);
      return nullptr;
    }
    RstDivide* tee = RstDivide::create(labels.get(), 0, 8);
    if (!tee) return nullptr;
    labels.release();
    RstNodeHolder<RstDivide> held_tee(tee);
    // The first reader is the label source of the result; it keeps the tee.
    labels.reset(tee->create_reader());
    if (!labels) return nullptr;
    held_tee.release();

    std::vector<RstHistogramDataArray> inside;
    RstRead* reader = tee->create_reader();
    if (!reader) return nullptr;
    RstRead* under =
        RstLabelHistogramForAllLabelRLE::create(gray, reader, &inside, static_cast<int32_t>(count));
    if (!under) {
      reader->end();
      return nullptr;
    }
    histograms.reset(under);
    RstHistogramDataArray ring(static_cast<int>(count), 8);
    if (ring.histograms().size() != count) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return nullptr;
    }
    reader = tee->create_reader();
    if (!reader) return nullptr;
    RstRead* around = RstLabelHistogramForAllLabelOuterContourRLE::create(
        under, reader, &ring, static_cast<int32_t>(count));
    if (!around) {
      reader->end();
      return nullptr;
    }
    histograms.release();
    histograms.reset(around);

    const RstHistogramDataArray& own = inside[0];
    uint32_t removed = 0;
    for (uint32_t k = 1; k <= count; ++k) {
      const uint64_t ring_total = ring.total(k);
      bool remove = with_param && ring_total == 0;
      if (!remove) {
        // The band of gray around the component's mean, and the share of
        // its ring that falls into it.
        const uint32_t m = std::min(static_cast<uint32_t>(own.mean(k) + 0.5), 255u);
        const uint32_t lo = m > tolerance ? m - tolerance : 0;
        const uint32_t hi = m + tolerance < 255 ? m + tolerance : 255;
        uint64_t in_band = 0;
        const RstHistogramData* h = ring.at(k);
        for (uint32_t v = lo; v <= hi; ++v) in_band += h->bin(v);
        remove = in_band > 0 && in_band * 100 / ring_total > percent;
      }
      if (!remove && with_param) {
        const RstLabelRect& r = rects[k];
        const uint32_t x0 = r.x0 > 0 ? r.x0 - 1 : 0;
        const uint32_t y0 = r.y0 > 0 ? r.y0 - 1 : 0;
        const uint32_t x1 = r.x1 + 1 < g.width ? r.x1 + 1 : g.width - 1;
        const uint32_t y1 = r.y1 + 1 < g.height ? r.y1 + 1 : g.height - 1;
        const uint64_t d = uint64_t{x1} - x0 + 1;
        const uint64_t f = uint64_t{y1} - y0 + 1;
        if ((d < large && f < large) || f / d > kElongation || d / f > kElongation) {
          remove = false;
        } else if (uint64_t{r.area} * 100 / (d * f) > kDensePercent) {
          remove = true;
        } else {
          const int framed =
              frame_test(tee, k, count, x0, y0, static_cast<uint32_t>(d), static_cast<uint32_t>(f));
          if (framed < 0) return nullptr;
          remove = framed == 0;
        }
      }
      if (remove) {
        rects[k] = {};
        ++removed;
      }
    }
    if (removed > 0) {
      RstRead* survivors = RstRemoveLabelRLE::create(labels.get(), &rects, false);
      if (!survivors) return nullptr;
      labels.release();
      labels.reset(survivors);
      count -= removed;
    }
  }

  RstRead* bits =
      RstConvertBits32To1ThresholdRLE::create(labels.get(), 0, RstColorType::gray_reverse());
  if (!bits) return nullptr;
  labels.release();
  labels.reset(bits);
  RstRead* result = RstDecodeRLE::create(bits);
  if (!result) return nullptr;
  labels.release();
  if (with_param) *kept = count > 0 ? 1 : 0;
  // The histograms are complete: their chain is not read any more; without
  // one the gray input is not needed.
  if (histograms) {
    histograms.reset();
  } else {
    gray->end();
  }
  return rst_create_end(result, guard);
}
