/*
 * Builds the foreground by linking stages over a page and its 1-bit mask. Once the headers pass,
 * the mask is widened to bytes and read by two branches of a tee, whose results meet the page
 * again in the block generator. A node that cannot be made gives null, and the guard then leaves
 * both inputs with the caller; on success the returned node owns them.
 */
#include "raster/segment/RstMakeFore.h"

#include <new>
#include <vector>

#include "raster/color/RstConvertBits1To8.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/segment/RstGenerateForeFromMask.h"
#include "raster/segment/RstLayerStages.h"
#include "raster/segment/RstMoveMid.h"
#include "raster/segment/RstShrinkMask.h"

namespace {

constexpr const char* kText = "RstMakeFore::create()";

bool page_ok(const RstHeader& h) {
  return rst_plain_8bit(h, 3) && h.color_type &&
         (h.color_type->is_lab() || h.color_type->is_ycbcr());
}

// Equal sizes are required because page and mask are read line by line together.
bool mask_ok(const RstHeader& h, const RstHeader& page) {
  return h.bits_per_sample == 1 && h.samples_per_pixel == 1 &&
         h.sample_format == RstSampleFormat::kUnsigned && h.encode_type == RstEncodeType::kRaw &&
         !h.colormap && h.width == page.width && h.height == page.height;
}

uint32_t block_size(int32_t type) {
  switch (type) {
    case 1:
      return 8;
    case 8:
      return 32;
    default:
      return 16;
  }
}

}  // namespace

RstRead* RstMakeFore::create(RstRead* page, RstRead* mask, int32_t fore_block_type) {
  RstCreateGuard guard(page, mask);
  if (!page || !mask) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader p(*page);
  if (!page_ok(p) || !mask_ok(RstHeader(*mask), p)) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  RstRead* widened = RstConvertBits1To8::create(mask, 0, 255);
  if (!widened) return nullptr;
  const uint32_t size = block_size(fore_block_type);
  RstRead* fore = rst_build_over_tee(widened, 5, [&](RstDivide* tee) -> RstRead* {
    RstRead* first = tee->create_reader();
    RstRead* shrunk = first ? RstShrinkMask::create(first) : nullptr;
    RstRead* second = shrunk ? tee->create_reader() : nullptr;
    RstRead* marks = second ? RstMoveMid::create(second) : nullptr;
    if (!marks) return nullptr;
    // The list allocates and may throw, so the exception is turned into a status here. The
    // generator takes its inputs by position: page, shrunk mask, marks.
    std::vector<RstRead*> inputs;
    try {
      inputs = {page, shrunk, marks};
    } catch (const std::bad_alloc&) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      return nullptr;
    }
    return RstGenerateForeFromMask::create(inputs, size, size);
  });
  return rst_create_end_inner(fore, guard);
}
