#include "raster/segment/RstStripe.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/geometry/RstClipHeight.h"
#include "raster/geometry/RstDivide.h"
#include "raster/segment/RstGraphBuild.h"
#include "raster/segment/RstNodeList.h"

namespace {

constexpr const char* kText = "RstStripe::create()";

// Stripe i clipped to rows starts[i] .. starts[i] + heights[i] - 1 of a
// reader of one tee over `source`. The source is held by the caller's guard;
// on failure every reader and clip made here is ended again, so the tee and
// with it the source's output link go, and the source stays the caller's.
std::vector<RstRead*> cut(RstRead* source, const std::vector<uint32_t>& heights,
                          const std::vector<uint32_t>& starts, int tee_type, int tee_count) {
  // The spare reader keeps the tee alive while a failed clip ends the
  // readers made before; it is ended last, on every path.
  RstNodeHolder<RstRead> spare;
  RstDivide* tee = rst_tee_with_spare(source, tee_type, tee_count, spare);
  if (!tee) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return {};
  }
  RstNodeList made;
  if (!made.make(heights.size(), kText)) return {};
  for (size_t i = 0; i < heights.size(); ++i) {
    RstNodeHolder<RstRead> reader(tee->create_reader());
    if (!reader) return {};
    RstRead* stripe = RstClipHeight::create(reader.get(), starts[i], heights[i]);
    if (!stripe) return {};
    reader.release();
    made.put(i, stripe);
  }
  return made.release();
}

}  // namespace

std::vector<RstRead*> RstStripe::create(RstRead* source, const std::vector<uint32_t>& heights,
                                        int tee_type, int tee_count) {
  RstCreateGuard guard(source);
  if (!source || heights.empty()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return {};
  }
  std::vector<uint32_t> starts;
  if (!rst_make_list(starts, heights.size(), kText)) return {};
  uint64_t y = 0;
  for (size_t i = 0; i < heights.size(); ++i) {
    // A stripe below the last row a link can number fails its clip.
    starts[i] = y > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(y);
    y += heights[i];
  }
  std::vector<RstRead*> stripes = cut(source, heights, starts, tee_type, tee_count);
  if (stripes.empty()) return {};
  return rst_create_end(std::move(stripes), guard);
}

std::vector<RstRead*> RstStripe::create(RstRead* source, const std::vector<uint32_t>& heights,
                                        const std::vector<uint32_t>& starts, int tee_type,
                                        int tee_count) {
  RstCreateGuard guard(source);
  if (!source || heights.empty() || starts.size() != heights.size()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return {};
  }
  std::vector<RstRead*> stripes = cut(source, heights, starts, tee_type, tee_count);
  if (stripes.empty()) return {};
  return rst_create_end(std::move(stripes), guard);
}

std::vector<RstRead*> RstStripe::create(RstRead* source, uint32_t height, uint32_t overlap,
                                        int tee_type, int tee_count) {
  RstCreateGuard guard(source);
  if (!source || (height != 0 && overlap >= height)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return {};
  }
  const uint32_t total = RstHeader(*source).height;
  if (height == 0 || total < height) {
    std::vector<RstRead*> only;
    if (!rst_make_list(only, 1, kText)) return {};
    only[0] = source;
    return rst_create_end(std::move(only), guard);
  }
  const uint32_t step = height - overlap;  // above 0: overlap < height
  const uint32_t count = total / step + (total % step > overlap ? 1 : 0);
  std::vector<uint32_t> heights;
  std::vector<uint32_t> starts;
  if (!rst_make_list(heights, count, kText) || !rst_make_list(starts, count, kText)) return {};
  for (uint32_t i = 0; i < count; ++i) {
    heights[i] = height;
    starts[i] = i * step;  // at most the image height
  }
  std::vector<RstRead*> stripes = overlap > 0 ? cut(source, heights, starts, tee_type, tee_count)
                                              : cut(source, heights, starts, tee_type, 8);
  if (stripes.empty()) return {};
  return rst_create_end(std::move(stripes), guard);
}
