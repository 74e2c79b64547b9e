/*
 * Checks the transform operations against hand-worked matrices and against points sent through
 * them. Three constant transforms feed most cases, and ExpectTransform compares the six floats.
 * Where the order of two steps matters, a point is also taken through the steps one at a time and
 * must land where the combined matrix puts it. Operations that take separate input and output are
 * also run in place for the product and the half turn.
 */
#include "driver/job/Xform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "driver/job/testing/XformTestSupport.h"

namespace {

using job_test::Apply;
using job_test::ExpectPoint;
using job_test::ExpectTransform;
using job_test::Point;

constexpr LayoutTransform kScaleShift{{2, 0, 0, 3, 5, 7}};
// Maps (x, y) to (-y, x), so swapped axes or a wrong sign show up in a product.
constexpr LayoutTransform kQuarterTurn{{0, 1, -1, 0, 0, 0}};
constexpr LayoutTransform kShear{{1, 0.5f, -0.25f, 2, -3, 4}};

// The first two cases use the same pair in both orders. With the scale first, its offset (5, 7) is
// turned to (-7, 5); with the turn first, the offset stays (5, 7).
TEST(XformCompose, MatchesExplicitProducts) {
  struct Case {
    const char* name;
    LayoutTransform a, b, product;
  } cases[] = {
      {"scale and shift, then a quarter turn", kScaleShift, kQuarterTurn, {{0, 2, -3, 0, -7, 5}}},
      {"a quarter turn, then scale and shift", kQuarterTurn, kScaleShift, {{0, 3, -2, 0, 5, 7}}},
      {"shear, then scale and shift", kShear, kScaleShift, {{2, 1.5f, -0.5f, 6, -1, 19}}},
      {"identity first", {{1, 0, 0, 1, 0, 0}}, kShear, kShear},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutTransform out{};
    ASSERT_EQ(XformCompose(&out, &c.a, &c.b), 0);
    ExpectTransform(out, c.product);
    // In place, on either side.
    LayoutTransform a = c.a;
    // The output is also an input here, so a product that overwrote floats it still had to read
    // would give a different matrix.
    ASSERT_EQ(XformCompose(&a, &a, &c.b), 0);
    ExpectTransform(a, c.product);
    LayoutTransform b = c.b;
    ASSERT_EQ(XformCompose(&b, &c.a, &b), 0);
    ExpectTransform(b, c.product);
  }
}

TEST(XformCompose, AppliesTheFirstTransformFirst) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-4, 4);
  for (int i = 0; i < 50; ++i) {
    LayoutTransform a{}, b{}, out{};
    for (float& v : a.m) v = value(random);
    for (float& v : b.m) v = value(random);
    ASSERT_EQ(XformCompose(&out, &a, &b), 0);
    const Point p{value(random), value(random)};
    // Coordinates can reach 4 * 36 + 4 * 36 + 4 = 292, and the two routes round differently, hence
    // a tolerance instead of equality.
    ExpectPoint(Apply(out, p), Apply(b, Apply(a, p)), 1e-3f);
  }
}

TEST(XformTranslate, ShiftsBeforeTheMatrix) {
  struct Case {
    LayoutTransform m;
    float tx, ty;
    LayoutTransform expected;
  } cases[] = {
      {kScaleShift, 1, -2, {{2, 0, 0, 3, 7, 1}}},
      {kQuarterTurn, 3, 4, {{0, 1, -1, 0, -4, 3}}},
      {kShear, 2, 2, {{1, 0.5f, -0.25f, 2, -1.5f, 9}}},
  };
  for (const Case& c : cases) {
    LayoutTransform m = c.m;
    ASSERT_EQ(XformTranslate(&m, c.tx, c.ty), 0);
    ExpectTransform(m, c.expected);
    const Point p{1.5f, -0.5f};
    // For the first case the point (1.5, -0.5) shifts to (2.5, -2.5), and both routes end at (10,
    // -0.5).
    ExpectPoint(Apply(m, p), Apply(c.m, {p.first + c.tx, p.second + c.ty}));
  }
}

// In the second case the sheet is 720 by 360 points, so the offset (5, 7) becomes (715, 353). A
// sheet of zero size leaves a plain half turn about the origin.
TEST(XformRotate180, TurnsAfterTheTransformAboutTheSheet) {
  struct Case {
    LayoutTransform in;
    INT width, length;  // tenths of a millimetre
    LayoutTransform expected;
  } cases[] = {
      {{{1, 0, 0, 1, 0, 0}}, 254, 508, {{-1, 0, 0, -1, 72, 144}}},
      {kScaleShift, 2540, 1270, {{-2, 0, 0, -3, 715, 353}}},
      {kQuarterTurn, 0, 0, {{0, -1, 1, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    LayoutTransform out{};
    ASSERT_EQ(XformRotate180(&out, &c.in, c.width, c.length), 0);
    ExpectTransform(out, c.expected);
    LayoutTransform same = c.in;
    ASSERT_EQ(XformRotate180(&same, &same, c.width, c.length), 0);
    ExpectTransform(same, c.expected);
  }
}

TEST(Xform, SmallOperationsGiveTheirMatrices) {
  // Starting from nines shows that all six floats are written, zeros included.
  LayoutTransform t{{9, 9, 9, 9, 9, 9}};
  ASSERT_EQ(XformIdentity(&t), 0);
  ExpectTransform(t, {{1, 0, 0, 1, 0, 0}});

  LayoutTransform copy{};
  ASSERT_EQ(XformCopy(&copy, &kShear), 0);
  ExpectTransform(copy, kShear);

  // A transform in a byte buffer at an odd address.
  std::vector<BYTE> buffer(sizeof(LayoutTransform) + 1);
  std::memcpy(buffer.data() + 1, kShear.m, sizeof kShear.m);
  LayoutTransform loaded{};
  ASSERT_EQ(XformLoad(&loaded, buffer.data() + 1), 0);
  ExpectTransform(loaded, kShear);

  LayoutTransform scaled = kShear;
  // Unequal factors tell the rows apart: m1 becomes 0.5 * -3 = -1.5 and m2 becomes -0.25 * 2 =
  // -0.5.
  ASSERT_EQ(XformScale(&scaled, 2, -3), 0);
  ExpectTransform(scaled, {{2, -1.5f, -0.5f, -6, -3, 4}});

  LayoutTransform flipped = kShear;
  ASSERT_EQ(XformFlipY(&flipped), 0);
  ExpectTransform(flipped, {{1, 0.5f, 0.25f, -2, -3, 4}});

  float sum = 0;
  ASSERT_EQ(FloatMulAdd(&sum, 1.5f, 4, -2, 0.25f), 0);
  EXPECT_FLOAT_EQ(sum, 5.5f);
}

TEST(Xform, MissingArgumentsFailAndWriteNothing) {
  // This one transform is the target or the other argument in the two-pointer calls, so the single
  // comparison at the end covers them together.
  LayoutTransform t = kShear;
  EXPECT_EQ(XformIdentity(nullptr), -1);
  EXPECT_EQ(XformCopy(nullptr, &t), -1);
  EXPECT_EQ(XformCopy(&t, nullptr), -1);
  EXPECT_EQ(XformLoad(&t, nullptr), -1);
  EXPECT_EQ(XformCompose(&t, nullptr, &t), -1);
  EXPECT_EQ(XformCompose(&t, &t, nullptr), -1);
  EXPECT_EQ(XformCompose(nullptr, &t, &t), -1);
  EXPECT_EQ(XformScale(nullptr, 1, 1), -1);
  EXPECT_EQ(XformTranslate(nullptr, 1, 1), -1);
  EXPECT_EQ(XformFlipY(nullptr), -1);
  EXPECT_EQ(FloatMulAdd(nullptr, 1, 1, 1, 1), -1);
  EXPECT_EQ(XformRotate180(nullptr, &t, 1, 1), -1);
  EXPECT_EQ(XformRotate180(&t, nullptr, 1, 1), -1);
  ExpectTransform(t, kShear);
}

}  // namespace
