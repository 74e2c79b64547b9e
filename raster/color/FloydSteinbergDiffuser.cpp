#include "raster/color/FloydSteinbergDiffuser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// n x w / 16 rounded to nearest, halves away from zero, so negative errors
// mirror positive ones; without a branch, as the sign of the error changes
// from pixel to pixel.
inline std::int32_t part(std::int32_t n, std::int32_t w) {
  const std::int32_t sign = n >> 31;
  const std::int32_t magnitude = (n ^ sign) - sign;
  return (((magnitude * w + 8) >> 4) ^ sign) - sign;
}

}  // namespace

bool FloydSteinbergDiffuser::init(std::uint32_t width) {
  const std::size_t row = std::size_t{width} + 2;
  rows_.reset(new (std::nothrow) std::int32_t[2 * row]);
  if (!rows_) {
    width_ = 0;
    current_ = next_ = nullptr;
    return false;
  }
  width_ = width;
  current_ = rows_.get();
  next_ = rows_.get() + row;
  reset();
  return true;
}

void FloydSteinbergDiffuser::reset() {
  if (rows_) std::fill(rows_.get(), rows_.get() + 2 * (std::size_t{width_} + 2), 0);
}

void FloydSteinbergDiffuser::run(const std::uint8_t* in, std::uint8_t* out) {
  // The error pushed right and the two pending entries of the next row stay
  // in registers; the next row is written whole, entry by entry, so neither
  // row needs zeroing between lines.
  std::int32_t* cur = current_;
  std::int32_t* nxt = next_;
  std::int32_t right = 0;
  std::int32_t pending0 = 0;
  std::int32_t pending1 = 0;
  unsigned bits = 0;
  std::uint32_t x = 0;
  for (; x < width_; ++x) {
    std::int32_t n = in[x] + cur[x + 1] + right;
    const std::int32_t set = n >= 128;
    bits = (bits << 1) | static_cast<unsigned>(set);
    n -= 255 & -set;
    right = part(n, 7);
    const std::int32_t below_left = part(n, 3);
    const std::int32_t below = part(n, 5);
    nxt[x] = pending0 + below_left;
    pending0 = pending1 + below;
    pending1 = n - right - below_left - below;
    if ((x & 7) == 7) out[x >> 3] = static_cast<std::uint8_t>(bits);
  }
  if ((x & 7) != 0) out[x >> 3] = static_cast<std::uint8_t>(bits << (8 - (x & 7)));
  nxt[width_] = pending0;
  nxt[width_ + 1] = pending1;
  current_ = nxt;
  next_ = cur;
}
