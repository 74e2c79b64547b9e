/*
 * Keeps affine matrices behind XFORMOBJ pointers and maps points through them. Creation and
 * destruction keep a shared set of live objects up to date, and the C entry points look a pointer
 * up there before casting it, so a foreign XFORMOBJ is refused rather than read as an EngXform.
 * Points are computed in double and rounded once, at the end.
 */
#include "platform/gdi/eng_xform.h"

#include <cmath>
#include <cstring>

#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

LiveObjects<XFORMOBJ>& live_xforms() {
  static LiveObjects<XFORMOBJ> set;
  return set;
}

bool to_long(double v, LONG* out) {
  // In the default rounding mode ties go to the even number: 1.5 and 2.5 both give 2. The range is
  // checked before the cast, which is undefined for values that do not fit.
  double r = std::nearbyint(v);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;  // also refuses NaN
  *out = static_cast<LONG>(r);
  return true;
}

}  // namespace

EngXform::EngXform() : XFORMOBJ{0} {}

EngXform::~EngXform() { live_xforms().remove(this); }

EngXform* EngXform::from(XFORMOBJ* xform) {
  return xform != nullptr && live_xforms().contains(xform) ? static_cast<EngXform*>(xform)
                                                           : nullptr;
}

std::unique_ptr<EngXform> EngXform::create(const XFORML& m) {
  try {
    std::unique_ptr<EngXform> x(new EngXform);
    x->m_ = m;
    if (!live_xforms().add(x.get())) return nullptr;
    return x;
  } catch (...) {
    return nullptr;
  }
}

// Tests run from the most general kind down, so a matrix that both scales and shifts answers
// GX_SCALE.
ULONG EngXform::kind() const {
  if (m_.eM12 != 0 || m_.eM21 != 0) return GX_GENERAL;
  if (m_.eM11 != 1 || m_.eM22 != 1) return GX_SCALE;
  if (m_.eDx != 0 || m_.eDy != 0) return GX_OFFSET;
  return GX_IDENTITY;
}

bool EngXform::apply(ULONG mode, ULONG count, const void* in, void* out) const {
  if (mode > XF_INV_FXTOL) return false;
  double m11 = m_.eM11, m12 = m_.eM12, m21 = m_.eM21, m22 = m_.eM22, dx = m_.eDx, dy = m_.eDy;
  bool inverse = mode == XF_INV_LTOL || mode == XF_INV_FXTOL;
  if (inverse) {
    double det = m11 * m22 - m12 * m21;
    if (det == 0 || !std::isfinite(det)) return false;
    double i11 = m22 / det, i12 = -m12 / det, i21 = -m21 / det, i22 = m11 / det;
    // The inverse shift undoes dx and dy after the inverse scaling: {2, 0, 0, 4, 10, 20} gives
    // factors 0.5 and 0.25 and shifts -5 and -5, so (16, 4) returns to (3, -4).
    double idx = -(dx * i11 + dy * i21), idy = -(dx * i12 + dy * i22);
    m11 = i11, m12 = i12, m21 = i21, m22 = i22, dx = idx, dy = idy;
  }
  // A 28.4 coordinate counts sixteenths: 4.5 is stored as 72.
  double in_scale = mode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double out_scale = mode == XF_LTOFX ? 16.0 : 1.0;
  const auto* src = static_cast<const BYTE*>(in);
  auto* dst = static_cast<BYTE*>(out);
  for (ULONG i = 0; i < count; ++i) {
    POINTL p;  // POINTL and POINTFIX share one layout
    // Each point is read whole before its result is written, so in and out may be the same array.
    std::memcpy(&p, src + std::size_t(i) * sizeof p, sizeof p);
    double x = p.x * in_scale, y = p.y * in_scale;
    double tx = (x * m11 + y * m21 + dx) * out_scale;
    double ty = (x * m12 + y * m22 + dy) * out_scale;
    POINTL r;
    // Points before the failing one have already been written to out.
    if (!to_long(tx, &r.x) || !to_long(ty, &r.y)) return false;
    std::memcpy(dst + std::size_t(i) * sizeof r, &r, sizeof r);
  }
  return true;
}

}  // namespace platform::gdi

using platform::gdi::EngXform;

extern "C" ULONG XFORMOBJ_iGetXform(XFORMOBJ* xform, XFORML* out) {
  EngXform* x = EngXform::from(xform);
  if (x == nullptr) return DDI_ERROR;
  // A null out asks for the kind alone.
  if (out != nullptr) *out = x->matrix();
  return x->kind();
}

extern "C" BOOL XFORMOBJ_bApplyXform(XFORMOBJ* xform, ULONG mode, ULONG count, PVOID in,
                                     PVOID out) {
  EngXform* x = EngXform::from(xform);
  // Null arrays are allowed for a count of zero; apply still checks the mode and, for an inverse,
  // the matrix.
  if (x == nullptr || (count != 0 && (in == nullptr || out == nullptr))) return FALSE;
  return x->apply(mode, count, in, out) ? TRUE : FALSE;
}
