#include "raster/color/FloydSteinbergDiffuser.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// n x w / 16 rounded to nearest, halves away from zero, so negative errors
// mirror positive ones.
inline std::int32_t part(std::int32_t n, std::int32_t w) {
  return n >= 0 ? (n * w + 8) >> 4 : (n * w - 8) / 16;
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
  std::memset(out, 0, out_bytes());
  std::int32_t* cur = current_;
  std::int32_t* nxt = next_;
  for (std::uint32_t x = 0; x < width_; ++x) {
    std::int32_t n = in[x] + cur[x + 1];
    if (n >= 128) {
      out[x >> 3] = static_cast<std::uint8_t>(out[x >> 3] | (0x80u >> (x & 7)));
      n -= 255;
    }
    const std::int32_t right = part(n, 7);
    const std::int32_t below_left = part(n, 3);
    const std::int32_t below = part(n, 5);
    cur[x + 2] += right;
    nxt[x] += below_left;
    nxt[x + 1] += below;
    nxt[x + 2] += n - right - below_left - below;
  }
  std::fill(cur, cur + std::size_t{width_} + 2, 0);
  current_ = nxt;
  next_ = cur;
}
