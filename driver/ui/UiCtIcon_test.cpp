/*
 * Checks the conversion of value icons and palettes to GDI objects, and the life of the subclass
 * on a real page. The first two tests call the conversions directly, one by drawing the icon and
 * reading pixels back, the other with inputs that must give null. The fixture opens a page with
 * one painting and one non-painting icon row and sends them notifications, comparing window
 * procedures and the keep-data list before and after.
 */
#include "driver/ui/UiCtIcon.h"

#include <gtest/gtest.h>

#include <memory>

#include "driver/settings/lists/DdmIcon.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/window.h"

namespace {

// A 16 x 16 value icon: red on the left half, blue on the right, and its
// top four rows transparent.
std::unique_ptr<DdmIcon> SampleIcon() {
  // Pixel rows lie kDdmIconMaxSide apart whatever the icon's width, and two mask bytes cover the
  // 16 columns.
  auto icon = std::make_unique<DdmIcon>();
  *icon = DdmIcon{};
  icon->width = 16;
  icon->height = 16;
  icon->planes = 1;
  icon->bitsPixel = 32;
  for (LONG y = 0; y < 16; ++y) {
    for (LONG x = 0; x < 16; ++x)
      icon->pixels[y * kDdmIconMaxSide + x] = x < 8 ? 0xFF0000u : 0x0000FFu;
    if (y < 4) {
      for (std::size_t b = 0; b < 2; ++b)
        icon->mask[static_cast<std::size_t>(y) * kDdmIconMaskRowBytes + b] = 0xFF;
    }
  }
  return icon;
}

TEST(UiCtIconGdi, ValueIconBecomesAGdiIconWithItsMask) {
  const std::unique_ptr<DdmIcon> value = SampleIcon();
  // Confirms the sample's own mask first, so that a wrong pixel further down points at the
  // conversion.
  ASSERT_TRUE(DdmIconTransparent(value.get(), 3, 2));
  ASSERT_FALSE(DdmIconTransparent(value.get(), 3, 5));
  HICON icon = UiCtIconGetIcon(value.get());
  ASSERT_NE(icon, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP target = CreateCompatibleBitmap(dc, 16, 16);
  HGDIOBJ old = SelectObject(dc, target);
  // A ground that is neither black, red nor blue, so a see-through pixel cannot be mistaken for a
  // drawn one.
  const COLORREF ground = RGB(10, 200, 30);
  HBRUSH brush = CreateSolidBrush(ground);
  RECT all{0, 0, 16, 16};
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ASSERT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));  // at its own size
  struct Case {
    int x, y;
    COLORREF colour;
  };
  // Two points in the transparent rows 0 to 3, one on each half, then one opaque point in the red
  // half and one in the blue.
  const Case cases[] = {
      {3, 2, ground}, {12, 0, ground}, {3, 5, RGB(255, 0, 0)}, {12, 15, RGB(0, 0, 255)}};
  for (const Case& c : cases) EXPECT_EQ(GetPixel(dc, c.x, c.y), c.colour) << c.x << "," << c.y;
  SelectObject(dc, old);
  DeleteObject(target);
  DeleteDC(dc);
  DestroyIcon(icon);
}

TEST(UiCtIconGdi, RefusedIconsAndPalettes) {
  EXPECT_EQ(UiCtIconGetIcon(nullptr), nullptr);
  std::unique_ptr<DdmIcon> big = SampleIcon();
  // One side over the limit is enough for a refusal; the height stays at 16.
  big->width = kDdmIconMaxSide + 1;
  EXPECT_EQ(UiCtIconGetIcon(big.get()), nullptr);
  auto palette = std::make_unique<DdmPalette>();
  *palette = DdmPalette{};
  palette->version = 0x300;
  EXPECT_EQ(UiCtIconGetPalette(palette.get()), nullptr);  // no entries
  // With a count of 2 the same palette is accepted, so it was the zero count that refused it
  // above.
  palette->count = 2;
  palette->entries[1] = DdmPaletteEntry{255, 255, 255, 0};
  HPALETTE made = UiCtIconGetPalette(palette.get());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(DeleteObject(made));
  EXPECT_EQ(UiCtIconGetPalette(nullptr), nullptr);
}

// An icon row on item 17: subclassed from PSN_SETACTIVE to PSN_APPLY when
// its spec paints, never otherwise.
constexpr UiCtrlItemRef kFonts[] = {{17, kUiCheckEveryValue | kUiCheckCurrentValue}};
// The state flag is set and the skip flag clear, so a redraw of this row also applies the row
// state.
constexpr UiIconSpec kPainting = {kUiIconPaints, 1, 0};
constexpr UiIconSpec kNotPainting = {0, 0, 0};
constexpr UiCtrlRow kIconRows[] = {
    {1900, 1, kFonts, UICT_ICON, nullptr, &kPainting, kUiNoControl, kUiNoControl, nullptr},
    {1901, 1, kFonts, UICT_ICON, nullptr, &kNotPainting, kUiNoControl, kUiNoControl, nullptr},
};
constexpr UiCtrlTable kIconTable = {kIconRows, 2, 1000, nullptr, 0};

class UiCtIconTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    using platform::testing::item;
    OpenPage(&kIconTable, {item(1900, u"Static", u"", SS_ICON, 0, 0, 10, 10),
                           item(1901, u"Static", u"", SS_ICON, 20, 0, 10, 10)});
  }
  // Closes the page before the sheet under it is torn down, the reverse of SetUp.
  void TearDown() override {
    ClosePage();
    ModelSheet::TearDown();
  }
  LONG_PTR Proc(int id) { return GetWindowLongPtrW(Control(id), GWLP_WNDPROC); }
};

TEST_F(UiCtIconTest, SubclassedFromActivationUntilApply) {
  // Read before activation, as the value that apply has to bring back.
  const LONG_PTR own = Proc(1900);
  Send(kIconRows[0], WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  EXPECT_EQ(Proc(1900), reinterpret_cast<LONG_PTR>(&UiCtIconWndProc));
  RECT client{};
  GetClientRect(Control(1900), &client);
  // The client area, not the window, has to match the icon size, which shows that the borders were
  // added.
  EXPECT_EQ(client.right, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(client.bottom, GetSystemMetrics(SM_CYICON));
  // A second activation keeps the one subclass; painting goes through it.
  Send(kIconRows[0], WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  InvalidateRect(Control(1900), nullptr, TRUE);
  UpdateWindow(Control(1900));
  const void* spec = nullptr;
  EXPECT_EQ(Send(kIconRows[0], UIM_COMMAND_A, 0, reinterpret_cast<LPARAM>(&spec)), 0);
  EXPECT_EQ(spec, &kPainting);
  // With no place to write the record to, the handler answers 1.
  EXPECT_EQ(Send(kIconRows[0], UIM_COMMAND_A, 0, 0), 1);
  Send(kIconRows[0], WM_NOTIFY, 0, Notify(PSN_APPLY));
  // This also covers the second activation: had it subclassed again, UiCtIconWndProc would have
  // been the procedure put back.
  EXPECT_EQ(Proc(1900), own);
  EXPECT_EQ(UiKeepDataFind(kUiIconProcList, page(), 1900, 0), nullptr);
  // A spec that does not paint keeps nothing.
  const LONG_PTR other = Proc(1901);
  Send(kIconRows[1], WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  EXPECT_EQ(Proc(1901), other);
  EXPECT_EQ(UiKeepDataFind(kUiIconProcList, page(), 1901, 0), nullptr);
}

}  // namespace
