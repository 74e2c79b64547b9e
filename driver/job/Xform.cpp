/*
 * Edits and combines six-float placement transforms in the caller's memory, keeping no state
 * between calls. Pointers are tested before the first write, so a -1 leaves the target as it was.
 * Full products go through LayoutSetTransformProduct, while scaling, shifting and flipping touch
 * only the floats they change.
 */
#include "driver/job/Xform.h"

#include <cstring>

#include "driver/common/RenderServices.h"

namespace {

// Tenths of a millimetre to points.
float TenthMmToPoints(INT length) { return static_cast<float>(length) * 72.0f / 254.0f; }

}  // namespace

int XformIdentity(LayoutTransform* transform) {
  if (transform == nullptr) return -1;
  *transform = LayoutTransform{{1, 0, 0, 1, 0, 0}};
  return 0;
}

int XformCopy(LayoutTransform* out, const LayoutTransform* in) {
  if (out == nullptr || in == nullptr) return -1;
  *out = *in;
  return 0;
}

int XformLoad(LayoutTransform* out, const BYTE* bytes) {
  if (out == nullptr || bytes == nullptr) return -1;
  std::memcpy(out->m, bytes, sizeof out->m);
  return 0;
}

int XformCompose(LayoutTransform* out, const LayoutTransform* a, const LayoutTransform* b) {
  if (out == nullptr || a == nullptr || b == nullptr) return -1;
  LayoutSetTransformProduct(out, a, b);
  return 0;
}

int XformScale(LayoutTransform* m, float sx, float sy) {
  if (m == nullptr) return -1;
  // The products of x and y are scaled before m4 and m5 are added, so an existing offset keeps its
  // size.
  m->m[0] *= sx;
  m->m[2] *= sx;
  m->m[1] *= sy;
  m->m[3] *= sy;
  return 0;
}

int XformTranslate(LayoutTransform* m, float tx, float ty) {
  if (m == nullptr) return -1;
  float* v = m->m;
  v[4] += v[0] * tx + v[2] * ty;
  v[5] += v[1] * tx + v[3] * ty;
  return 0;
}

int XformFlipY(LayoutTransform* m) {
  if (m == nullptr) return -1;
  m->m[2] = -m->m[2];
  m->m[3] = -m->m[3];
  return 0;
}

int FloatMulAdd(float* out, float a, float b, float c, float d) {
  if (out == nullptr) return -1;
  *out = a * b + c * d;
  return 0;
}

int XformRotate180(LayoutTransform* out, const LayoutTransform* in, INT width, INT length) {
  if (out == nullptr || in == nullptr) return -1;
  // The turn maps (x, y) to (width - x, length - y) in points; 254 tenths are 72 points.
  const LayoutTransform turn{{-1, 0, 0, -1, TenthMmToPoints(width), TenthMmToPoints(length)}};
  LayoutSetTransformProduct(out, in, &turn);
  return 0;
}
