// The 2x3 placement transforms of the job side (LayoutTransform,
// driver/common/JobServices.h): x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5,
// the order of a GDI world transform. "A then B" applies A to a point first.
// Every operation answers 0, or -1 for a missing argument (nothing written).
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

// {1, 0, 0, 1, 0, 0}.
int XformIdentity(LayoutTransform* transform);
int XformCopy(LayoutTransform* out, const LayoutTransform* in);
// The six floats of a transform kept in a byte buffer (24 bytes, native
// order), whatever the buffer's alignment.
int XformLoad(LayoutTransform* out, const BYTE* bytes);
// out := a then b; out may be a or b.
int XformCompose(LayoutTransform* out, const LayoutTransform* a, const LayoutTransform* b);
// Multiplies m0 and m2 by sx, m1 and m3 by sy; the offsets stay.
int XformScale(LayoutTransform* m, float sx, float sy);
// A shift by (tx, ty) applied before m: m4 += m0*tx + m2*ty, m5 += m1*tx + m3*ty.
int XformTranslate(LayoutTransform* m, float tx, float ty);
// Negates m2 and m3: y turned over before m.
int XformFlipY(LayoutTransform* m);
// *out := a*b + c*d.
int FloatMulAdd(float* out, float a, float b, float c, float d);
// out := in then a half turn of a sheet `width` x `length` tenths of a
// millimetre, in points: {-1, 0, 0, -1, width*72/254, length*72/254}.
int XformRotate180(LayoutTransform* out, const LayoutTransform* in, INT width, INT length);
