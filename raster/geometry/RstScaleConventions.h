// What every scaler of this folder shares: the range of sizes its 12-bit
// fixed point holds, and the order in which a two-direction scaling chains
// its width and height scalers.
#pragma once

#include <cstdint>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstNodeHolder.h"

// Positions are source units x 4096 in a signed 32-bit integer, so a source
// or target size times 4096 must stay below 2^31: at most 524,287 pixels or
// lines.
inline constexpr uint32_t kRstScaleMaxSize = 524287;

// True for a source or target size the fixed-point scalers take: 1 to
// kRstScaleMaxSize.
inline constexpr bool rst_scale_size_ok(int64_t size) {
  return size >= 1 && size <= int64_t{kRstScaleMaxSize};
}

// The absolute value of a requested width, in 64 bits (INT32_MIN has none in
// 32).
inline constexpr int64_t rst_scale_abs(int64_t width) { return width < 0 ? -width : width; }

// Chains one width scaler and one height scaler over `input` (not null): a
// target height below the source height (compared unsigned) builds the
// height scaler on the input and the width scaler on top, so the width
// scaler sees the fewer lines; otherwise the width scaler comes first. Each
// maker is a create that takes a node and returns its scaler, the node
// itself for an unchanged size, or null after its report. A failed second
// create ends the first scaler again, so the input goes back to the caller
// alone.
template <class MakeWidth, class MakeHeight>
RstRead* rst_scale_in_order(RstRead* input, uint32_t height, MakeWidth make_width,
                            MakeHeight make_height) {
  RstCreateGuard guard(input);
  const bool height_first = height < RstHeader(*input).height;
  RstRead* first = height_first ? make_height(input) : make_width(input);
  if (!first) return nullptr;
  RstNodeHolder<RstRead> holder(first != input ? first : nullptr);
  RstRead* second = height_first ? make_width(first) : make_height(first);
  if (!second) return nullptr;
  holder.release();
  if (second == input) {
    guard.commit();
    return input;
  }
  return rst_create_end(second, guard);
}
