/*
 * Exercises the transforms through their C entry points. One table maps a point in each mode, into
 * a separate array and then in place; the other checks the kinds, followed by the cases that must
 * be refused.
 */
#include "platform/gdi/eng_xform.h"

#include <gtest/gtest.h>

namespace {

TEST(EngXform, AppliesEachModeRoundingToNearest) {
  struct Case {
    const char* what;
    XFORML m;
    ULONG mode;
    POINTL in;
    POINTL out;
  };
  // In the rounding case 3 and -3 halve to 1.5 and -1.5, ties that go to the even neighbours 2 and
  // -2.
  const Case cases[] = {
      {"identity", {1, 0, 0, 1, 0, 0}, XF_LTOL, {3, -4}, {3, -4}},
      {"scale and offset", {2, 0, 0, 3, 10, 20}, XF_LTOL, {3, -4}, {16, 8}},
      {"rotation", {0, 1, -1, 0, 0, 0}, XF_LTOL, {5, 2}, {-2, 5}},
      {"rounding", {0.5f, 0, 0, 0.5f, 0, 0}, XF_LTOL, {3, -3}, {2, -2}},
      {"inverse", {2, 0, 0, 4, 10, 20}, XF_INV_LTOL, {16, 4}, {3, -4}},
      {"to 28.4", {1.5f, 0, 0, 1, 0, 0}, XF_LTOFX, {3, 1}, {72, 16}},
      {"from 28.4 inverse", {1, 0, 0, 1, 2, 0}, XF_INV_FXTOL, {80, 16}, {3, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto x = platform::gdi::EngXform::create(c.m);
    // The point is passed twice and the second result checked, which shows that apply steps
    // through the array.
    POINTL pts[2] = {c.in, c.in};
    POINTL out[2];
    ASSERT_TRUE(XFORMOBJ_bApplyXform(x.get(), c.mode, 2, pts, out));
    EXPECT_EQ(out[1].x, c.out.x);
    EXPECT_EQ(out[1].y, c.out.y);
    ASSERT_TRUE(XFORMOBJ_bApplyXform(x.get(), c.mode, 2, pts, pts));  // in place
    EXPECT_EQ(pts[0].x, c.out.x);
  }
}

TEST(EngXform, KindsAndRefusals) {
  struct Case {
    XFORML m;
    ULONG kind;
  };
  // The last matrix has unit scales, yet its off-diagonal term alone makes it general.
  const Case cases[] = {{{1, 0, 0, 1, 0, 0}, GX_IDENTITY},
                        {{1, 0, 0, 1, 5, 0}, GX_OFFSET},
                        {{2, 0, 0, 1, 0, 0}, GX_SCALE},
                        {{1, 0.5f, 0, 1, 0, 0}, GX_GENERAL}};
  for (const Case& c : cases) {
    auto x = platform::gdi::EngXform::create(c.m);
    XFORML got;
    EXPECT_EQ(XFORMOBJ_iGetXform(x.get(), &got), c.kind);
    EXPECT_EQ(got.eM12, c.m.eM12);
  }
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse.
  auto singular = platform::gdi::EngXform::create({1, 2, 2, 4, 0, 0});
  POINTL p{1, 1};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(singular.get(), XF_INV_LTOL, 1, &p, &p));
  // 1e10 times 1 does not fit in 32 bits.
  auto big = platform::gdi::EngXform::create({1e10f, 0, 0, 1, 0, 0});
  EXPECT_FALSE(XFORMOBJ_bApplyXform(big.get(), XF_LTOL, 1, &p, &p));
  EXPECT_FALSE(XFORMOBJ_bApplyXform(big.get(), 9, 1, &p, &p));
  // Not made by EngXform::create, so it is absent from the live set and must be refused by both
  // entry points.
  XFORMOBJ foreign{0};
  EXPECT_FALSE(XFORMOBJ_bApplyXform(&foreign, XF_LTOL, 1, &p, &p));
  EXPECT_EQ(XFORMOBJ_iGetXform(&foreign, nullptr), DDI_ERROR);
}

}  // namespace
