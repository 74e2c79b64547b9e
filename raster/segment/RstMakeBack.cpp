/*
 * Validates a page and its mask, then links the nodes that yield the page with its masked areas
 * filled from the background. After the header and mode checks, control goes to one of two chain
 * builders. Both turn the mask into one byte a pixel before the background stage joins it to the
 * page. While a chain is half built a holder ends it on failure, and the guard leaves the page and
 * mask with the caller.
 */
#include "raster/segment/RstMakeBack.h"

#include "raster/codec/RstDecodeRLE.h"
#include "raster/color/RstConvertBits1To8.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstExpansionFilter1.h"
#include "raster/segment/RstExpandMask.h"
#include "raster/segment/RstGenerateBackFromMask.h"
#include "raster/segment/RstGenerateBlockBackFromMask.h"
#include "raster/segment/RstLayerStages.h"

namespace {

constexpr const char* kText = "RstMakeBack::create()";
constexpr RstRingBufferSpec kWindow{5, 5, 2, 2};
constexpr uint32_t kBlock = 16;

bool mask_ok(const RstHeader& h, const RstHeader& page) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && !h.colormap &&
         (h.encode_type == RstEncodeType::kRaw || h.encode_type == RstEncodeType::kRunLength) &&
         h.width == page.width && h.height == page.height;
}

bool page_ok(const RstHeader& h, int32_t mode) {
  if (h.bits_per_sample != 8 || h.sample_format != RstSampleFormat::kUnsigned || h.colormap ||
      h.encode_type != RstEncodeType::kRaw || !h.color_type) {
    return false;
  }
  const RstColorType* t = h.color_type;
  // Comparing the pointer admits ITU L*a*b* alone; is_lab() would let CIE L*a*b* through as well.
  if (mode == 0) return h.samples_per_pixel == 3 && t == RstColorType::itu_lab();
  if (h.samples_per_pixel == 1) return t->is_gray() || t->is_gray_reverse();
  return h.samples_per_pixel == 3 && (t == RstColorType::itu_lab() || t->is_ycbcr());
}

// Run-length lines decoded to raw ones; a raw mask as it is. Null on failure
// (reported by the decoder), the mask then staying with the caller.
RstRead* raw_mask(RstRead* mask) {
  return RstHeader(*mask).encode_type == RstEncodeType::kRunLength ? RstDecodeRLE::create(mask)
                                                                   : mask;
}

// Mode 1: the mask dilated by a pixel, widened, and the block background.
RstRead* block_back(RstRead* page, RstRead* mask) {
  RstRead* dilated = RstExpansionFilter1::create(mask, 1);
  if (!dilated) return nullptr;
  RstNodeHolder<RstRead> chain(dilated);
  RstRead* decoded = raw_mask(dilated);
  if (!decoded) return nullptr;
  // The new node has taken over the old one, so the holder lets go before it takes the new top.
  // For raw lines both are the same node, which must not be ended here.
  chain.release();
  chain.reset(decoded);
  RstRead* widened = RstConvertBits1To8::create(decoded, 0, 255);
  if (!widened) return nullptr;
  chain.release();
  chain.reset(widened);
  RstRead* back = RstGenerateBlockBackFromMask::create(page, widened, kBlock, kBlock);
  if (back) chain.release();
  return back;
}

// Mode 0: the widened mask through a tee of 16 lines, grown on one reader,
// and the smoothed background over the page, the grown and the widened mask.
RstRead* smoothed_back(RstRead* page, RstRead* mask) {
  RstRead* decoded = raw_mask(mask);
  if (!decoded) return nullptr;
  // With a raw mask nothing has been made yet, and holding it would end an input that belongs to
  // the caller.
  RstNodeHolder<RstRead> chain(decoded == mask ? nullptr : decoded);
  RstRead* widened = RstConvertBits1To8::create(decoded, 0, 255);
  if (!widened) return nullptr;
  chain.release();
  // A grown row depends on mask rows below it, so the grown branch reads ahead of the plain one
  // and the tee's lines bridge the distance.
  return rst_build_over_tee(widened, 16, [&](RstDivide* tee) -> RstRead* {
    RstRead* first = tee->create_reader();
    RstRead* grown = first ? RstExpandMask::create(first) : nullptr;
    RstRead* second = grown ? tee->create_reader() : nullptr;
    return second ? RstGenerateBackFromMask::create(page, grown, second, kWindow) : nullptr;
  });
}

}  // namespace

RstRead* RstMakeBack::create(RstRead* page, RstRead* mask, int32_t back_mode) {
  RstCreateGuard guard(page, mask);
  if (!page || !mask) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader p(*page);
  if (!mask_ok(RstHeader(*mask), p)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  // The mode is tested before the page because page_ok() depends on it: mode 2 with an RGB page
  // reports -2, not -3.
  if (back_mode != 0 && back_mode != 1) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (!page_ok(p, back_mode)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end_inner(back_mode == 1 ? block_back(page, mask) : smoothed_back(page, mask),
                              guard);
}
