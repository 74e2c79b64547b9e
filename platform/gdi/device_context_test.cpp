#include "platform/gdi/device_context.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceContext, ScreenContextsAreReleasedOnce) {
  HDC a = GetDC(nullptr);
  HDC b = GetDC(nullptr);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(platform::is_screen_dc(a));
  EXPECT_EQ(ReleaseDC(nullptr, a), 1);
  EXPECT_EQ(ReleaseDC(nullptr, a), 0);
  EXPECT_FALSE(platform::is_screen_dc(a));
  EXPECT_EQ(ReleaseDC(nullptr, reinterpret_cast<HDC>(0x77)), 0);
  EXPECT_EQ(ReleaseDC(nullptr, b), 1);
}

}  // namespace
