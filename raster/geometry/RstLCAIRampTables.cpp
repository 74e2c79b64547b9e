/*
 * Fills the four ramp tables for each length from 1 to 16 in the one call that call_once lets
 * through, then hands out the same static object; row 0 stays zero from the initialiser.
 */
#include "raster/geometry/RstLCAIRampTables.h"

#include <mutex>

namespace {

// Truncation toward zero of a value in 0 .. 255.
inline uint8_t trunc8(float v) { return static_cast<uint8_t>(static_cast<int>(v)); }

void build(RstLCAIRampTables& t) {
  for (int n = 1; n <= RstLCAIRampTables::kMaxLength; ++n) {
    const float step = 255.0f / static_cast<float>(n);
    for (int j = 0; j <= n; ++j) {
      t.low[n][j] = trunc8(step * static_cast<float>(j));
      t.high[n][j] = trunc8(255.0f - step * static_cast<float>(j));
    }
    // For n = 2, q is 21.25: qlow holds 85 and 21, qhigh 170 and 233.
    const float q = 255.0f / static_cast<float>(2 * n * (n + 1));
    for (int j = 0; j < n; ++j) {
      const float v = static_cast<float>((j - n) * (j - n)) * q;
      t.qlow[n][j] = trunc8(v);
      t.qhigh[n][j] = trunc8(255.0f - v);
    }
  }
}

}  // namespace

const RstLCAIRampTables& RstLCAIRampTables::get() {
  static RstLCAIRampTables tables{};
  static std::once_flag once;
  std::call_once(once, [] { build(tables); });
  return tables;
}
