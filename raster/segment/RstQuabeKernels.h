// The two coded kernels of the stroke pattern matcher and the matcher
// parameters that go with each. A cell holds a code, not a weight: 255 a
// centre cell; 1 to 4 an inner cell of the side up, down, left, right; -1 to
// -4 an outer cell of that side, one step further out; 0 a cell not used.
// Both kernels are square with the origin in the middle.
#pragma once

#include <cstdint>

// Kernel type 1: 5 x 5, origin (2, 2), one centre cell.
inline constexpr int32_t kRstQuabeKernel1[25] = {
    0,  0, -1,  0, 0,   //
    0,  0, 1,   0, 0,   //
    -3, 3, 255, 4, -4,  //
    0,  0, 2,   0, 0,   //
    0,  0, -2,  0, 0,   //
};

// Kernel type 2: 7 x 7, origin (3, 3), a 3 x 3 centre.
inline constexpr int32_t kRstQuabeKernel2[49] = {
    0,  0, -1,  -1,  -1,  0, 0,   //
    0,  0, 1,   1,   1,   0, 0,   //
    -3, 3, 255, 255, 255, 4, -4,  //
    -3, 3, 255, 255, 255, 4, -4,  //
    -3, 3, 255, 255, 255, 4, -4,  //
    0,  0, 2,   2,   2,   0, 0,   //
    0,  0, -2,  -2,  -2,  0, 0,   //
};

// The matcher's limits: `min_count` bounds the centre cells equal to the
// window minimum (fewer are required), `spread` the centre's maximum minus
// its mean, `contrast` is the margin a stroke must stand out by, and
// `tolerance` the allowed difference between the two sides of a stroke.
// `type` is the stamp half-size t: a found pixel stamps an n x n block,
// n = 2t + 1 (1 or 2).
struct RstQuabeMatchParam {
  uint8_t min_count;
  uint8_t spread;
  uint8_t contrast;
  uint8_t tolerance;
  uint32_t type;
};

inline constexpr RstQuabeMatchParam kRstQuabeMatchParam1{1, 70, 10, 100, 1};
inline constexpr RstQuabeMatchParam kRstQuabeMatchParam2{4, 120, 30, 100, 2};
