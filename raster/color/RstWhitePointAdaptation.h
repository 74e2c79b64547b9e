// Adaptation of CIE XYZ values from one white (and black) point to another,
// von Kries style: the three responses of a cone space, given as primaries,
// are scaled so that the source white lands on the destination white.
#pragma once

#include <memory>

#include "raster/color/RstDoubleMatrix.h"
#include "raster/color/RstPrimaries.h"

// A white point X, Y, Z and a black point X, Y, Z.
struct RstWhiteBlackPoint {
  double white[3] = {0, 0, 0};
  double black[3] = {0, 0, 0};

  constexpr RstWhiteBlackPoint() = default;
  // The white alone; the black is (0, 0, 0).
  constexpr RstWhiteBlackPoint(double x, double y, double z) : white{x, y, z} {}
  constexpr RstWhiteBlackPoint(const double (&w)[3], const double (&b)[3])
      : white{w[0], w[1], w[2]}, black{b[0], b[1], b[2]} {}

  // All three black components exactly 0.
  bool black_is_zero() const { return black[0] == 0.0 && black[1] == 0.0 && black[2] == 0.0; }
};

struct RstWhitePointAdaptation {
  RstWhiteBlackPoint source;
  RstWhiteBlackPoint destination;
  RstPrimaries space;

  RstWhitePointAdaptation(const RstWhiteBlackPoint& src, const RstWhiteBlackPoint& dst,
                          const RstPrimaries& cone_space)
      : source(src), destination(dst), space(cone_space) {}

  // XYZ relative to the source white to XYZ relative to the destination
  // white: 3 x 3 when both blacks are zero; otherwise the whites are taken
  // relative to their blacks and the result is the affine 4 x 4 that also
  // maps the source black onto the destination black (last row (0, 0, 0,
  // 1)). Null after -2 "RstWhitePointAdaptation::matrix()" for a white or
  // cone space without a matrix (reported by RstPrimaries::xyz_to_rgb) or an
  // adaptation that is singular.
  std::unique_ptr<RstDoubleMatrix> matrix() const;
};
