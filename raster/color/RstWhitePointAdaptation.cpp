/*
 * Builds the adaptation as inverse(md) x diag(ratio) x ms, where ms and md are the cone-space
 * matrices made for the source and destination whites. With a nonzero black on either side, both
 * whites are first taken relative to their blacks and a translation column is added.
 */
#include "raster/color/RstWhitePointAdaptation.h"

#include <cmath>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

std::unique_ptr<RstDoubleMatrix> RstWhitePointAdaptation::matrix() const {
  constexpr const char* kText = "RstWhitePointAdaptation::matrix()";
  const bool offsets = !(source.black_is_zero() && destination.black_is_zero());
  double ws[3];
  double wd[3];
  for (int i = 0; i < 3; ++i) {
    ws[i] = offsets ? source.white[i] - source.black[i] : source.white[i];
    wd[i] = offsets ? destination.white[i] - destination.black[i] : destination.white[i];
  }
  std::unique_ptr<RstDoubleMatrix> ms = space.xyz_to_rgb(ws[0], ws[1], ws[2]);
  if (!ms) return nullptr;
  std::unique_ptr<RstDoubleMatrix> md = space.xyz_to_rgb(wd[0], wd[1], wd[2]);
  if (!md) return nullptr;
  std::unique_ptr<RstDoubleMatrix> mdi = md->inverse();
  if (!mdi) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  double ratio[3];
  for (int k = 0; k < 3; ++k) {
    const double d = md->at(k, 0) * wd[0] + md->at(k, 1) * wd[1] + md->at(k, 2) * wd[2];
    const double s = ms->at(k, 0) * ws[0] + ms->at(k, 1) * ws[1] + ms->at(k, 2) * ws[2];
    // Destination response over source response. Since ms x ws gives s, scaling gives d, and
    // inverse(md) turns d into wd, so the source white lands on the destination white. A zero s
    // gives an infinity or NaN, which the finite check catches.
    ratio[k] = d / s;
  }
  std::unique_ptr<RstDoubleMatrix> r(new (std::nothrow) RstDoubleMatrix);
  if (!r || !r->init_zero(offsets ? 4 : 3, offsets ? 4 : 3, offsets)) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return nullptr;
  }
  bool finite = true;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += mdi->at(i, k) * ratio[k] * ms->at(k, j);
      r->at(i, j) = sum;
      finite = finite && std::isfinite(sum);
    }
  }
  if (offsets) {
    const double* bs = source.black;
    const double* bd = destination.black;
    for (int i = 0; i < 3; ++i) {
      // Chosen so that the source black maps exactly to the destination black: the 3 x 3 part
      // times bs, plus this term, is bd.
      r->at(i, 3) = bd[i] - (r->at(i, 0) * bs[0] + r->at(i, 1) * bs[1] + r->at(i, 2) * bs[2]);
      finite = finite && std::isfinite(r->at(i, 3));
    }
    r->at(3, 3) = 1.0;
  }
  const double det = r->determinant();
  // A NaN determinant does not compare equal to 0, so it needs the separate finite test.
  if (!finite || det == 0.0 || !std::isfinite(det)) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  return r;
}
