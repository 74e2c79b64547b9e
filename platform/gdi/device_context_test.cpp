/*
 * Checks that screen device contexts are distinct and can be released once, and that font
 * enumeration follows the configured list. The callbacks receive a Seen through the LPARAM:
 * Collect writes one text line per face into it, and CollectFamily starts a second enumeration
 * from within the first.
 */
#include "platform/gdi/device_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The layout of ENUMLOGFONTW that family enumeration hands out.
struct Face {
  // The log font comes first, so the pointer a callback receives is also the address of the whole
  // record.
  LOGFONTW lf;
  WCHAR full[64];
  WCHAR style[32];
};

struct Seen {
  HDC dc = nullptr;
  std::vector<std::u16string> lines;
  // Collect answers 0 once this many lines are held, which ends the enumeration.
  int stop_after = 1000;
};

int Collect(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  const auto* face = reinterpret_cast<const Face*>(font);
  // The last field is the font type as a digit: TRUETYPE_FONTTYPE shows as 4, other faces as 0.
  seen->lines.push_back(std::u16string(face->lf.lfFaceName) + u"|" + face->full + u"|" +
                        face->style + u"|" + char16_t(u'0' + type));
  return int(seen->lines.size()) < seen->stop_after ? 1 : 0;
}

// Families, then for each TrueType family its faces, as a caller collecting
// full names does.
int CollectFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* seen = reinterpret_cast<Seen*>(data);
  return EnumFontFamiliesW(seen->dc, font->lfFaceName, &Collect, data);
}

TEST(DeviceContext, FontFamiliesComeFromTheConfiguredList) {
  HDC dc = GetDC(nullptr);
  Seen none;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, &Collect, LPARAM(&none)), 1);
  EXPECT_TRUE(none.lines.empty());  // nothing installed by default

  // The faces of one family are deliberately not adjacent, so the expected lines show grouping by
  // family rather than list order.
  platform::set_installed_fonts({
      {u"Serif One", u"Serif One", u"Regular", true, 0, 0x12, 400, false},
      {u"Mono Two", u"Mono Two", u"Regular", false, 0, 0x31, 400, false},
      {u"Serif One", u"Serif One Bold Italic", u"Bold Italic", true, 0, 0x12, 700, true},
  });
  Seen families;
  families.dc = dc;
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, &CollectFamily, LPARAM(&families)), 1);
  EXPECT_EQ(families.lines, (std::vector<std::u16string>{
                                u"Serif One|Serif One|Regular|4",
                                u"Serif One|Serif One Bold Italic|Bold Italic|4",
                                u"Mono Two|Mono Two|Regular|0",
                            }));
  Seen stopped;
  stopped.stop_after = 1;
  // Two faces match, but the first callback already answers 0, so one line is recorded.
  EXPECT_EQ(EnumFontFamiliesW(dc, u"Serif One", &Collect, LPARAM(&stopped)), 0);
  EXPECT_EQ(stopped.lines.size(), 1u);
  // The data is 0, which Collect would dereference: the refusal has to come before any callback.
  EXPECT_EQ(EnumFontFamiliesW(reinterpret_cast<HDC>(0x77), nullptr, &Collect, 0), 0);
  EXPECT_EQ(EnumFontFamiliesW(dc, nullptr, nullptr, 0), 0);
  // The list outlives the test, so it is emptied again for whatever runs next in this process.
  platform::set_installed_fonts({});
  ReleaseDC(nullptr, dc);
}

}  // namespace
