/*
 * Pins down facts about the Windows types and macros at run time: which handle types are the same,
 * that wide text is made of UTF-16 units, and how colours and words are packed.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/win/win.h"

namespace {

TEST(WinTypes, HandleKindsAreDistinct) {
  EXPECT_FALSE((std::is_same_v<HWND, HDC>));
  EXPECT_FALSE((std::is_convertible_v<HWND, HKEY>));
  EXPECT_TRUE((std::is_same_v<HMODULE, HINSTANCE>));
}

TEST(WinTypes, WideCharIsUtf16CodeUnit) {
  EXPECT_TRUE((std::is_same_v<WCHAR, char16_t>));
  const WCHAR* text = u"\u30c6\u30b9\u30c8";  // three non-ASCII code units
  EXPECT_EQ(text[0], 0x30c6);
  EXPECT_EQ(text[3], 0);
}

TEST(WinTypes, ColorAndWordHelpersSplitFields) {
  struct Case {
    BYTE r, g, b;
    COLORREF packed;
  };
  // Red is the low byte: 0x12, 0x34, 0x56 pack to 0x563412, so swapped channels fail on the last
  // case.
  const Case cases[] = {{0, 0, 0, 0}, {255, 0, 0, 0x0000FF}, {0, 255, 0, 0x00FF00},
                        {0x12, 0x34, 0x56, 0x563412}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    EXPECT_EQ(RGB(c.r, c.g, c.b), c.packed);
    EXPECT_EQ(GetRValue(c.packed), c.r);
    EXPECT_EQ(GetGValue(c.packed), c.g);
    EXPECT_EQ(GetBValue(c.packed), c.b);
  }
  EXPECT_EQ(LOWORD(0xABCD1234u), 0x1234);
  EXPECT_EQ(HIWORD(0xABCD1234u), 0xABCD);
}

TEST(WinTypes, MaxPathIs260) { EXPECT_EQ(MAX_PATH, 260u); }

}  // namespace
