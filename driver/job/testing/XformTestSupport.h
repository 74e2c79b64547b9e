// Test helper: points through 2x3 transforms and comparisons of transforms.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "driver/common/JobServices.h"

namespace job_test {

using Point = std::pair<float, float>;

// The last two elements are the offset: m = {2, 0, 0, 3, 10, 20} takes (1, 1) to (12, 23).
inline Point Apply(const LayoutTransform& t, Point p) {
  const float* m = t.m;
  return {m[0] * p.first + m[2] * p.second + m[4], m[1] * p.first + m[3] * p.second + m[5]};
}

// The tolerance grows with the expected element: by default 0.0001 around 0, but about 0.1 around
// 1000.
inline void ExpectTransform(const LayoutTransform& actual, const LayoutTransform& expected,
                            float tolerance = 1e-4f) {
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(actual.m[i], expected.m[i], tolerance * (1 + std::fabs(expected.m[i]))) << "m" << i;
}

// Here the tolerance is absolute, however large the coordinates are.
inline void ExpectPoint(Point actual, Point expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.first, expected.first, tolerance);
  EXPECT_NEAR(actual.second, expected.second, tolerance);
}

}  // namespace job_test
