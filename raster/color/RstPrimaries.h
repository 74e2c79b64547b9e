// The chromaticities (x, y) of three primaries (red, green, blue) and the
// matrix from CIE XYZ to the linear RGB of those primaries, scaled so that a
// given white maps to (1, 1, 1).
#pragma once

#include <memory>

#include "raster/color/RstDoubleMatrix.h"

struct RstPrimaries {
  double xr = 0, yr = 0, xg = 0, yg = 0, xb = 0, yb = 0;

  constexpr RstPrimaries() = default;
  constexpr RstPrimaries(double xr_, double yr_, double xg_, double yg_, double xb_, double yb_)
      : xr(xr_), yr(yr_), xg(xg_), yg(yg_), xb(xb_), yb(yb_) {}

  // The 3 x 3 XYZ to RGB matrix for the white (X, Y, Z); its inverse is the
  // RGB to XYZ matrix. Null after -2 "RstPrimaries::xyz_to_rgb()" for
  // primaries or a white without one (collinear primaries, a white of zero
  // sum, a result that is not finite).
  std::unique_ptr<RstDoubleMatrix> xyz_to_rgb(double x, double y, double z) const;
};

// The same computation as a free operation.
std::unique_ptr<RstDoubleMatrix> rst_primaries_matrix(double x, double y, double z,
                                                      const RstPrimaries& primaries);

// sRGB (ITU-R BT.709): (0.64, 0.33), (0.30, 0.60), (0.15, 0.06).
const RstPrimaries& rst_srgb_primaries();
// The cone space in which white points are adapted: (0.7465, 0.2535),
// (-5.9428, 6.914), (0.1748, 0.0044).
const RstPrimaries& rst_adaptation_primaries();
