/*
 * Builds the matrix that takes XYZ to the linear RGB of given primaries and sends the chosen white
 * to (1, 1, 1). The white is reduced to its chromaticity, each row is divided by its own scale,
 * and degenerate input is caught once all nine entries exist. The member function only forwards to
 * the free one, so both give identical results and reports.
 */
#include "raster/color/RstPrimaries.h"

#include <cmath>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {
constexpr RstPrimaries kSrgb{0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
constexpr RstPrimaries kAdaptation{0.7465, 0.2535, -5.9428, 6.914, 0.1748, 0.0044};
}  // namespace

const RstPrimaries& rst_srgb_primaries() { return kSrgb; }
const RstPrimaries& rst_adaptation_primaries() { return kAdaptation; }

std::unique_ptr<RstDoubleMatrix> rst_primaries_matrix(double x, double y, double z,
                                                      const RstPrimaries& p) {
  constexpr const char* kText = "RstPrimaries::xyz_to_rgb()";
  // A white of zero sum isn't stopped here; the test on s further down refuses it.
  const double s = x + y + z;
  const double xw = x / s;
  const double yw = y / s;
  // Each divisor is its row's unscaled value at the white, which makes that channel 1 there. It is
  // zero when the white lies on the line through the other two primaries.
  const double d0 = ((p.yg - p.yb) * xw - (p.xg - p.xb) * yw + p.xg * p.yb - p.yg * p.xb) * s;
  const double d1 = ((p.yb - p.yr) * xw - (p.xb - p.xr) * yw - p.yb * p.xr + p.yr * p.xb) * s;
  const double d2 = ((p.yr - p.yg) * xw - (p.xr - p.xg) * yw + p.yg * p.xr - p.yr * p.xg) * s;
  const double rows[9] = {
      (p.yg - p.yb - p.yg * p.xb + p.xg * p.yb) / d0,
      (p.xb - p.xg - p.xb * p.yg + p.yb * p.xg) / d0,
      (p.yb * p.xg - p.xb * p.yg) / d0,
      (p.yb - p.yr - p.yb * p.xr + p.xb * p.yr) / d1,
      (p.xr - p.xb - p.xr * p.yb + p.yr * p.xb) / d1,
      (p.yr * p.xb - p.xr * p.yb) / d1,
      (p.yr - p.yg - p.yr * p.xg + p.xr * p.yg) / d2,
      (p.xg - p.xr - p.xg * p.yr + p.yg * p.xr) / d2,
      (p.yg * p.xr - p.xg * p.yr) / d2,
  };
  // Twice the area of the primaries' triangle in the xy diagram: primaries on
  // one line (to within rounding) span no colour space.
  const double area = (p.xg - p.xr) * (p.yb - p.yr) - (p.xb - p.xr) * (p.yg - p.yr);
  // For sRGB the area is about 0.2241, far above the limit.
  bool finite = std::fabs(area) > 1e-12 && s != 0.0 && d0 != 0.0 && d1 != 0.0 && d2 != 0.0;
  for (double v : rows) finite = finite && std::isfinite(v);
  if (!finite) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  std::unique_ptr<RstDoubleMatrix> m(new (std::nothrow) RstDoubleMatrix(3, 3, rows, false));
  if (!m) rst_report(RST_STATUS_NO_MEMORY, kText);
  return m;
}

std::unique_ptr<RstDoubleMatrix> RstPrimaries::xyz_to_rgb(double x, double y, double z) const {
  return rst_primaries_matrix(x, y, z, *this);
}
