#include "raster/mrc/RstMakeMRCLayers.h"

#include <initializer_list>

#include "raster/color/RstConvertBits24To8.h"
#include "raster/color/RstConvertBits8To1Threshold.h"
#include "raster/color/RstPixelNot.h"
#include "raster/color/RstSelectChannel.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstDivide.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstKORIB.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstMakeBack.h"
#include "raster/segment/RstMakeFore.h"
#include "raster/segment/RstNodeList.h"

namespace {

constexpr const char* k3LayersText = "RstMakeMRC3Layers::create()";
constexpr const char* kForeText = "RstMakeMRC2LayersFore::create()";
constexpr const char* kBackText = "RstMakeMRC2LayersBack::create()";

// Tee kinds of RstDivide::create.
constexpr int kTeeNoBuffer = 0;
constexpr int kTeeLineBuffers = 2;
constexpr int kTeePageBuffer = 4;

// The two-layer foreground mask: L at or below this.
constexpr uint8_t kForeLightness = 180;
// The two-layer background mask: L below the limit and (a, b) within the
// radius of the neutral point.
constexpr uint8_t kBackLightness = 155;
constexpr int kBackRadius = 25;

// The pages the makers take.
bool mrc_page(const RstHeader& h) {
  return rst_plain_8bit(h, 3) && h.color_type == RstColorType::itu_lab();
}

// The common first steps: a null page -1, another page -3, each with `text`.
bool check_page(RstRead* page, const char* text) {
  if (!page) {
    rst_report(RST_STATUS_NO_MEMORY, text);
    return false;
  }
  if (!mrc_page(RstHeader(*page))) {
    rst_report(RST_STATUS_BAD_LINK, text);
    return false;
  }
  return true;
}

// A tee over `source` with its spare reader; -1 `text` when it cannot be
// made (after the tee's own report).
RstDivide* tee(RstRead* source, int type, int count, RstNodeHolder<RstRead>& spare,
               const char* text, RstNodeHolder<RstRead>* owner = nullptr) {
  RstDivide* made = rst_tee_with_spare(source, type, count, spare, owner);
  if (!made) rst_report(RST_STATUS_NO_MEMORY, text);
  return made;
}

// The layer that `make` builds from a reader of the mask tee and a reader of
// the page tee (the mask reader taken first), or null (reported).
template <class Make>
RstRead* layer(RstDivide* mask_tee, RstDivide* page_tee, Make make) {
  RstNodeHolder<RstRead> mask(mask_tee->create_reader());
  if (!mask) return nullptr;
  RstNodeHolder<RstRead> page(page_tee->create_reader());
  if (!page) return nullptr;
  return rst_consume(make(page.get(), mask.get()), page, mask);
}

// A stage of a mask chain: the node over `input`, or null (reported).
using MaskStep = RstRead* (*)(RstRead* input);

// A two-layer maker: a tee of `page_lines` line buffers over the page; the
// mask made from a page reader by `steps`, under a tee of `mask_type` and
// `mask_lines`; then a reader of the mask tee and the colour layer that
// `make` builds from a page reader and another mask reader.
template <class Make>
std::vector<RstRead*> two_layers(RstRead* page, const char* text, int page_lines,
                                 std::initializer_list<MaskStep> steps, int mask_type,
                                 int mask_lines, Make make) {
  RstCreateGuard guard(page);
  if (!check_page(page, text)) return {};
  // The spares are declared first, so that they end last on every path.
  RstNodeHolder<RstRead> page_spare, mask_spare;
  RstDivide* page_tee = tee(page, kTeeLineBuffers, page_lines, page_spare, text);
  if (!page_tee) return {};
  RstNodeHolder<RstRead> mask(page_tee->create_reader());
  if (!mask) return {};
  for (MaskStep step : steps) {
    RstRead* next = step(mask.get());
    if (!next) return {};
    mask.release();
    mask.reset(next);
  }
  RstDivide* mask_tee = tee(mask.get(), mask_type, mask_lines, mask_spare, text, &mask);
  if (!mask_tee) return {};
  RstNodeList list;
  if (!list.make(2, text)) return {};
  list.put(0, mask_tee->create_reader());
  if (!list[0]) return {};
  list.put(1, layer(mask_tee, page_tee, make));
  if (!list[1]) return {};
  mask_spare.reset();
  page_spare.reset();
  return rst_create_end(list.release(), guard);
}

}  // namespace

std::vector<RstRead*> RstMakeMRC3Layers::create(RstRead* page, const RstMRCParam* param) {
  RstCreateGuard guard(page);
  if (!check_page(page, k3LayersText)) return {};
  if (!param) {
    rst_report(RST_STATUS_BAD_ARGUMENT, k3LayersText);
    return {};
  }
  // The spares are declared first, so that they end last on every path.
  RstNodeHolder<RstRead> page_spare, mask_spare;
  RstDivide* page_tee = tee(page, kTeePageBuffer, 8, page_spare, k3LayersText);
  if (!page_tee) return {};
  RstNodeHolder<RstRead> segmented(page_tee->create_reader());
  if (!segmented) return {};
  RstNodeHolder<RstRead> mask(
      rst_consume(RstKORIB::create(segmented.get(), param, false), segmented));
  if (!mask) return {};
  RstDivide* mask_tee = tee(mask.get(), kTeePageBuffer, 8, mask_spare, k3LayersText, &mask);
  if (!mask_tee) return {};

  RstNodeList list;
  if (!list.make(3, k3LayersText)) return {};
  list.put(0, mask_tee->create_reader());
  if (!list[0]) return {};
  const int32_t back_mode = param->back_mode;
  list.put(1, layer(mask_tee, page_tee, [back_mode](RstRead* p, RstRead* m) {
             return RstMakeBack::create(p, m, back_mode);
           }));
  if (!list[1]) return {};
  const int32_t block = param->fore_block_type;
  list.put(2, layer(mask_tee, page_tee,
                    [block](RstRead* p, RstRead* m) { return RstMakeFore::create(p, m, block); }));
  if (!list[2]) return {};
  mask_spare.reset();
  page_spare.reset();
  return rst_create_end(list.release(), guard);
}

std::vector<RstRead*> RstMakeMRC3Layers::create_white_bg(RstRead* page, uint32_t strip_height) {
  RstMRCParamWhiteBG param;
  param.strip_height = strip_height;
  param.fore_block_type = 4;
  param.back_mode = 1;
  return create(page, &param);
}

std::vector<RstRead*> RstMakeMRC2LayersFore::create(RstRead* page) {
  // The L channel, set where it is above the limit, inverted: a set bit marks
  // L at or below it. The page and the mask are read within 8 lines of each
  // other or through the tees' sources again.
  return two_layers(
      page, kForeText, 8,
      {[](RstRead* in) { return RstSelectChannel::create(in, 0u, RstColorType::gray_reverse()); },
       [](RstRead* in) { return RstConvertBits8To1Threshold::create(in, kForeLightness); },
       [](RstRead* in) { return RstPixelNot::create(in); }},
      kTeeNoBuffer, 8, [](RstRead* p, RstRead* m) { return RstMakeFore::create(p, m, 4); });
}

std::vector<RstRead*> RstMakeMRC2LayersBack::create(RstRead* page) {
  // 255 for the dark near-neutral pixels, 0 elsewhere, then one bit; the
  // bits are the mask's, whose set bits select (gray_reverse).
  return two_layers(page, kBackText, 27,
                    {[](RstRead* in) {
                       return RstConvertBits24To8::create(in, kBackLightness, kBackRadius, 0, 255);
                     },
                     [](RstRead* in) { return RstConvertBits8To1Threshold::create(in, 128); },
                     [](RstRead* in) {
                       RstHeader h(*in);
                       h.color_type = RstColorType::gray_reverse();
                       return RstReinterpret::create(in, h);
                     }},
                    kTeeLineBuffers, 16,
                    [](RstRead* p, RstRead* m) { return RstMakeBack::create(p, m, 0); });
}
