/*
 * Fills a kernel with its own copy of a weight table and decides whether filtering with it can
 * stay inside 32-bit arithmetic. A filter should ask usable() after set(), since a failed copy
 * leaves a size with no weights.
 */
#include "raster/pixelops/RstKernel.h"

#include <algorithm>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

bool RstKernel::set(uint32_t w, uint32_t h, uint32_t ox, uint32_t oy, const int32_t* from) {
  if (!from || w == 0 || h == 0 || ox >= w || oy >= h) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstKernel::set()");
    return false;
  }
  const uint64_t count = uint64_t{w} * h;
  width = w;
  height = h;
  origin_x = ox;
  // A count above 2^28 is never allocated and takes the same path as a failed allocation.
  origin_y = oy;
  // Copied first: `from` may be this kernel's own array.
  std::unique_ptr<int32_t[]> copy(count <= (uint64_t{1} << 28) ? new (std::nothrow) int32_t[count]
                                                               : nullptr);
  if (copy) std::copy(from, from + count, copy.get());
  weights = std::move(copy);
  if (!weights) {
    rst_report(RST_STATUS_NO_MEMORY, "RstKernel::set()");
    return false;
  }
  return true;
}

bool RstKernel::usable() const {
  if (!weights || !valid()) return false;
  const uint64_t count = uint64_t{width} * height;
  // The 2048 held back is the rounding term. One weight of 4096 adds 4096 x 255 = 1044480, so
  // absolute weights may total 8421496.
  constexpr int64_t kLimit = (int64_t{1} << 31) - 2048;
  int64_t sum = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t w = weights[i];
    sum += (w < 0 ? -w : w) * 255;
    if (sum >= kLimit) return false;
  }
  return true;
}
