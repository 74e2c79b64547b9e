#include "raster/geometry/RstScaleWidthCC.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/geometry/RstScaleConventions.h"

namespace {

// floor(a x b / 4096) of two non-negative 12-bit fixed-point numbers whose
// product fits 32 bits.
constexpr int32_t product(int32_t a, int32_t b) { return (a * b) >> 12; }

}  // namespace

void RstScaleWidthCC::weights(int32_t m, int32_t w[4]) {
  const int32_t o = m + 4096;  // 1 + t
  const int32_t r = 8192 - m;  // 2 - t
  const int32_t v = 4096 - m;  // 1 - t
  // W(1 + t) = -(1 + t)^3 + 5(1 + t)^2 - 8(1 + t) + 4 = 4 - (1 + t)(8 - (1 + t)(4 - t)),
  // and likewise for the other three distances.
  w[0] = 16384 - product(o, 32768 - product(o, 16384 - m));
  w[1] = 4096 - product(m, product(m, 8192 - m));
  w[2] = 4096 - product(v, product(o, v));
  w[3] = 16384 - product(r, 32768 - product(r, m + 12288));
}

bool RstScaleWidthCC::make_table(int source_width, int width, int pixel_bytes,
                                 std::vector<int32_t>& table) {
  static const char* const kText = "RstScaleWidthCC::make_table()";
  const int64_t n = rst_scale_abs(width);
  if (n != 0 && (!rst_scale_size_ok(source_width) || !rst_scale_size_ok(n) || pixel_bytes < 1 ||
                 int64_t{pixel_bytes} * (int64_t{source_width} + 4) * 4096 > INT32_MAX)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return false;
  }
  try {
    table.resize(static_cast<size_t>(5 * n));
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return false;
  }
  if (n == 0) return true;
  // h = x + 2 in 12-bit fixed point: the tap floor(x) - 1 is line-buffer
  // pixel (h >> 12) - 1.
  const int64_t a = int64_t{source_width} * 4096;
  const int64_t g = a / width;
  int64_t h = g / 2 + (width > 0 ? 6144 : a + 6144);
  for (int64_t i = 0; i < n; ++i, h += g) {
    int32_t* entry = table.data() + 5 * i;
    const int64_t k = h >> 12;
    entry[0] = static_cast<int32_t>((k - 1) * pixel_bytes * 4096);
    weights(static_cast<int32_t>(h & 4095), entry + 1);
  }
  return true;
}
