#include "raster/segment/RstMergeStrip.h"

#include <cstdint>

#include "raster/color/RstGenerateConstantColorRaster.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"
#include "raster/pixelops/RstPixelBinaryOperation.h"

namespace {
constexpr const char* kText = "RstMergeStrip::create()";
}  // namespace

RstRead* RstMergeStrip::create(const std::vector<RstRead*>& strips, const RstHeader& header,
                               uint32_t step, uint32_t overlap, const uint8_t* fill) {
  RstCreateGuard guard(strips);
  bool null_strip = false;
  for (RstRead* s : strips) null_strip = null_strip || !s;
  // The last strip's row, in 64 bits: every row must be an offset the pixel
  // operation can take.
  if (strips.empty() || null_strip || !fill ||
      uint64_t{strips.size() - 1} * step > uint64_t{INT32_MAX}) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  if (header.encode_type != RstEncodeType::kRaw &&
      header.encode_type != RstEncodeType::kRunLength) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  RstRead* base = RstGenerateConstantColorRaster::create(header, fill);
  if (!base) return nullptr;
  // What this create made over the strips; a strip itself stays out of it,
  // under the guard, so that a failure never ends a strip of the caller.
  RstNodeHolder<RstRead> made(base);
  RstPixelOrCommand or_command;
  RstPixelOpaqueCommand paste;
  RstPixelBinaryOperationCommand& command =
      overlap != 0 ? static_cast<RstPixelBinaryOperationCommand&>(or_command) : paste;
  for (size_t i = 0; i < strips.size(); ++i) {
    const int y = static_cast<int>(uint64_t{i} * step);
    RstRead* joined = RstPixelBinaryOperation::create(base, strips[i], command, 0, y);
    // A strip that cannot be joined would be lost from the page: the merge
    // fails instead of returning a page without it.
    if (!joined) return nullptr;
    made.release();
    // A strip pasted over the whole page at its origin replaces it: the
    // operation gives the strip itself.
    if (joined != strips[i]) made.reset(joined);
    base = joined;
  }
  made.release();
  return rst_create_end(base, guard);
}
