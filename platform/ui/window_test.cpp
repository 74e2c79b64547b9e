#include "platform/ui/window.h"

#include <gtest/gtest.h>

namespace {

HINSTANCE Instance(ULONG_PTR n) { return reinterpret_cast<HINSTANCE>(n); }

TEST(Window, TreeOwnersAndDestruction) {
  HWND top = platform::make_window(nullptr, Instance(0x4000));
  HWND child = platform::make_window(top, Instance(0x5000));
  HWND grandchild = platform::make_window(child, Instance(0x5000));
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  struct Case {
    HWND window;
    HWND parent;
    LONG_PTR instance;
  } cases[] = {{top, nullptr, 0x4000}, {child, top, 0x5000}, {grandchild, child, 0x5000}};
  for (const Case& c : cases) {
    EXPECT_TRUE(IsWindow(c.window));
    EXPECT_EQ(GetParent(c.window), c.parent);
    EXPECT_EQ(GetWindowLongPtrW(c.window, GWLP_HINSTANCE), c.instance);
  }
  EXPECT_EQ(GetWindowLongPtrW(top, -21), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
  EXPECT_EQ(platform::make_window(nullptr, Instance(1), top), nullptr);  // handle in use
  ASSERT_TRUE(DestroyWindow(child));
  EXPECT_TRUE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_FALSE(IsWindow(grandchild));
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HINSTANCE), 0);
  EXPECT_FALSE(DestroyWindow(child));
  // A destroyed window's handle may be given to another window.
  EXPECT_EQ(platform::make_window(nullptr, Instance(0x6000), child), child);
  EXPECT_EQ(GetWindowLongPtrW(child, GWLP_HINSTANCE), 0x6000);
  EXPECT_TRUE(DestroyWindow(child));
  EXPECT_TRUE(DestroyWindow(top));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(platform::make_window(top, Instance(1)), nullptr);  // parent gone
}

}  // namespace
