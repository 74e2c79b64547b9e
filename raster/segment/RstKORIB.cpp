#include "raster/segment/RstKORIB.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/codec/RstDecodeRLE.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstHistogram.h"
#include "raster/geometry/RstDivide.h"
#include "raster/segment/RstConvertLabToiLab.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstKORIBStrip.h"
#include "raster/segment/RstMergeStrip.h"
#include "raster/segment/RstNodeList.h"
#include "raster/segment/RstQuabeCore.h"
#include "raster/segment/RstQuabeForKORIB.h"
#include "raster/segment/RstStripe.h"

namespace {

constexpr const char* kText = "RstKORIB::create()";
// The resolution whose sizes the white background uses.
constexpr uint32_t kWhiteDpi = 400;
// The overlap that stands for half the stroke window at 400 dpi.
constexpr uint32_t kHalfWindowAt400 = 75;

// A tee without buffer over `source`, with its spare; -1 kText when it
// cannot be made.
RstDivide* unbuffered_tee(RstRead* source, RstNodeHolder<RstRead>& spare,
                          RstNodeHolder<RstRead>* owner = nullptr) {
  RstDivide* tee = rst_tee_with_spare(source, 0, 8, spare, owner);
  if (!tee) rst_report(RST_STATUS_NO_MEMORY, kText);
  return tee;
}

uint32_t at_most_u32(uint64_t v) {
  return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX));
}

// The stripes of `source` (taken over on success), or an empty list after a
// report.
std::vector<RstRead*> stripes(RstNodeHolder<RstRead>& source, uint32_t height, uint32_t overlap) {
  const int lines = static_cast<int>(std::min<uint32_t>(overlap, INT32_MAX));
  return rst_consume_list(RstStripe::create(source.get(), height, overlap, 2, lines), source);
}

}  // namespace

RstQuabeParam RstKORIB::quabe_param(uint32_t strip_height, uint32_t overlap, uint32_t dpi) {
  RstQuabeParam p{};
  p.strip_height = strip_height;
  p.overlap = overlap;
  p.dpi = dpi;
  p.dark_threshold = 30;
  p.gray_tolerance = 30;
  p.surround_percent = 10;
  p.merge_mode = 2;
  p.closing_size = 1;
  p.window = at_most_u32(uint64_t{dpi} * 15 / 40 + 1);
  p.min_size = at_most_u32((uint64_t{dpi} * 3 + 200) / 400);
  p.light_threshold = 20;
  return p;
}

RstRead* RstKORIB::create(RstRead* page, const RstMRCParam* param, bool reverse_text) {
  RstCreateGuard guard(page);
  if (!page || !param) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*page);
  // A page without rows would make the strip height 0, the divisor below.
  if (!rst_lab_page(h) || h.width == 0 || h.height == 0) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  const auto* colour = dynamic_cast<const RstMRCParamColorBG*>(param);
  const uint32_t s =
      param->strip_height == 0 || param->strip_height > h.height ? h.height : param->strip_height;
  uint32_t dpi = kWhiteDpi, overlap = 0;
  RstQuabeParam record{};
  if (colour) {
    dpi = colour->dpi;
    overlap = colour->overlap;
    record = quabe_param(s, overlap, dpi);
    if (overlap == kHalfWindowAt400 && dpi != kWhiteDpi) overlap = record.window / 2;
    record.overlap = overlap;
    if (dpi < RstKORIBStrip::kLeastDpi || overlap >= s) {
      rst_report(RST_STATUS_BAD_ARGUMENT, kText);
      return nullptr;
    }
  }
  const uint32_t step = s - overlap;
  // Coloured background: the strips less one (the stroke extractor's
  // count); white background: the whole strips.
  const uint32_t n = colour ? h.height / step - (h.height % step <= overlap ? 1 : 0) : h.height / s;

  // The spare readers are declared first, so that they end last on every
  // path; the lightness spare is the first reader of its tee.
  RstNodeHolder<RstRead> page_spare, ilab_spare, light_spare;
  RstNodeHolder<RstRead> source;  // the coloured page's first tee reader
  RstDivide* page_tee = nullptr;
  if (colour) {
    page_tee = unbuffered_tee(page, page_spare);
    if (!page_tee) return nullptr;
    source.reset(page_tee->create_reader());
    if (!source) return nullptr;
  }
  RstNodeHolder<RstRead> ilab(
      rst_consume(RstConvertLabToiLab::create(colour ? source.get() : page), source));
  if (!ilab) return nullptr;
  RstDivide* ilab_tee = unbuffered_tee(ilab.get(), ilab_spare, &ilab);
  if (!ilab_tee) return nullptr;
  RstNodeHolder<RstRead> light(ilab_tee->create_reader());
  if (!light) return nullptr;
  RstNodeHolder<RstRead> channel(
      rst_consume(RstSelectChannel::create(light.get(), 0u, RstColorType::lstar()), light));
  if (!channel) return nullptr;
  RstDivide* light_tee = unbuffered_tee(channel.get(), light_spare, &channel);
  if (!light_tee) return nullptr;

  // The strokes, one mask per strip.
  RstNodeHolder<RstRead> stroke_source(colour ? page_tee->create_reader()
                                              : light_tee->create_reader());
  if (!stroke_source) return nullptr;
  RstNodeList strokes(
      rst_consume_list(colour ? RstQuabeCore::create(stroke_source.get(), &record, n)
                              : RstQuabeForKORIB::create(stroke_source.get(), s, reverse_text),
                       stroke_source));
  if (strokes.size() == 0) return nullptr;
  for (size_t i = 0; colour && i < strokes.size(); ++i) {
    // The coloured extractor gives run-length lines.
    RstRead* raw = RstDecodeRLE::create(strokes[i]);
    if (!raw) return nullptr;
    strokes.take(i);
    strokes.put(i, raw);
  }

  // The dark areas: 255 where the inverted lightness lies above a threshold
  // taken from its histogram.
  RstNodeHolder<RstRead> dark(light_tee->create_reader());
  if (!dark) return nullptr;
  if (RstRead* d = rst_consume(RstReduceTone256To2ThresholdByHist::create(dark.get()), dark)) {
    dark.reset(d);
  } else {
    return nullptr;
  }

  RstNodeHolder<RstRead> result;
  if (n == 0) {
    // One coloured strip, the whole page: its mask is the page mask.
    RstNodeHolder<RstRead> l(light_tee->create_reader());
    if (!l) return nullptr;
    RstNodeHolder<RstRead> c(ilab_tee->create_reader());
    if (!c) return nullptr;
    result.reset(RstKORIBStrip::create(c.get(), l.get(), dark.get(), strokes[0], dpi, false));
    if (!result) return nullptr;
    c.release();
    l.release();
    dark.release();
    strokes.take(0);
  } else {
    RstNodeList darks(stripes(dark, s, overlap));
    if (darks.size() == 0) return nullptr;
    RstNodeHolder<RstRead> l(light_tee->create_reader());
    if (!l) return nullptr;
    RstNodeList lights(stripes(l, s, overlap));
    if (lights.size() == 0) return nullptr;
    RstNodeHolder<RstRead> c(ilab_tee->create_reader());
    if (!c) return nullptr;
    RstNodeList ilabs(stripes(c, s, overlap));
    if (ilabs.size() == 0) return nullptr;
    // Every strip the page is cut into is segmented; each needs its
    // stripe of every list and its stroke mask.
    const size_t count = ilabs.size();
    if (count < n || darks.size() < count || lights.size() < count || strokes.size() < count) {
      rst_report(RST_STATUS_BAD_LINK, kText);
      return nullptr;
    }
    RstNodeList masks;
    if (!masks.make(count, kText)) return nullptr;
    for (size_t i = 0; i < count; ++i) {
      RstRead* strip =
          RstKORIBStrip::create(ilabs[i], lights[i], darks[i], strokes[i], dpi, colour == nullptr);
      if (!strip) return nullptr;
      ilabs.take(i);
      lights.take(i);
      darks.take(i);
      strokes.take(i);
      masks.put(i, strip);
    }
    RstHeader mask_header(h.width, h.height, 1, 1, RstEncodeType::kRaw,
                          RstColorType::gray_reverse());
    std::vector<RstRead*> list;
    if (!rst_make_list(list, count, kText)) return nullptr;
    for (size_t i = 0; i < count; ++i) list[i] = masks[i];
    const uint8_t fill = 0;
    result.reset(RstMergeStrip::create(list, mask_header, step, overlap, &fill));
    if (!result) return nullptr;
    masks.release();
  }
  light_spare.reset();
  ilab_spare.reset();
  page_spare.reset();
  return rst_create_end(result.release(), guard);
}
