/*
 * Checks the picture controls on a page built over a sample model's settings. The icon cases go
 * straight to the id function or the icon setter; the paint cases hand WM_INITDIALOG to the row
 * handler, which puts PreviewWndProc in place of the control's own procedure, then send WM_PAINT
 * and read pixels back. The replaced procedure is kept in the document of the sheet parameter, so
 * those cases put it back by hand before they end. The snapshot case works below that level, on
 * the node kept for the control and the draw call that uses it as a background.
 */
#include "driver/ui/UiBmpControl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/ui/UiBmpLay.h"
#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "driver/ui/testing/UiTestPictures.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/text/wide_string.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/window.h"

namespace {

using platform::testing::item;

TEST(UiBmpIconId, IconsOfTheSettingIconControls) {
  struct Case {
    DWORD control;
    LONG item437, item267;
    BOOL flag1291;
    LONG item322, id;
  };
  // For 1199 and 1205 the icon changes with item 267, and a value without an icon (9, or -1) gives
  // -1. For 1508 and 1531 the flag and item 322 choose one of four; 322 counts as on for any
  // nonzero value, as the 2 that gives 805 shows. 1100 is not a setting-icon control, so it gets
  // -1 too.
  const Case cases[] = {
      {1199, 0, 0, FALSE, 0, 358}, {1199, 1, 3, FALSE, 0, 359}, {1199, 2, 4, FALSE, 0, 997},
      {1199, 3, 8, FALSE, 0, 996}, {1199, 0, 7, FALSE, 0, 362}, {1199, 0, 9, FALSE, 0, -1},
      {1205, 1, 0, FALSE, 0, 368}, {1205, 2, 5, FALSE, 0, 366}, {1205, 3, 6, FALSE, 0, 371},
      {1205, 0, -1, FALSE, 0, -1}, {1508, 0, 0, TRUE, 1, 803},  {1508, 0, 0, TRUE, 0, 804},
      {1508, 0, 0, FALSE, 2, 805}, {1508, 0, 0, FALSE, 0, 806}, {1531, 0, 0, TRUE, 1, 802},
      {1531, 0, 0, TRUE, 0, 808},  {1531, 0, 0, FALSE, 1, 801}, {1531, 0, 0, FALSE, 0, 807},
      {1100, 0, 0, FALSE, 0, -1},
  };
  // The trace carries the inputs of the case, since the failing line is the same for each row.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.item437 << " " << c.item267 << " "
                                    << c.flag1291 << " " << c.item322);
    EXPECT_EQ(UiBmpIconId(c.control, c.item437, c.item267, c.flag1291, c.item322), c.id);
  }
}

class UiBmpControlTest : public ui_test::ModelSheet {};

TEST_F(UiBmpControlTest, IconValueWithoutIconLeavesTheControl) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {item(1199, u"Static", u"", SS_ICON)});
  // The checked write refuses 9; the value is put into its field directly.
  WORD type = 0, presented = 0, area = 0;
  DWORD typeSize = 0, size = 0;
  BYTE* address = nullptr;
  ULONGLONG offset = 0;
  // The lookup gives the address and byte size of item 267 inside the working settings, so the
  // test can write there without the value check.
  ASSERT_EQ(ItemLookup(267, &type, &presented, &typeSize, &size, param->working.settings,
                       param->working.device, &address, &offset, &area),
            kItemOk);
  ASSERT_NE(address, nullptr);
  const BYTE original = address[0];
  // The low byte comes first in memory, so 9 followed by zero bytes reads back as the number 9
  // whatever the width of the field.
  address[0] = 9;
  for (std::size_t i = 1; i < size; ++i) address[i] = 0;
  // The module is real but holds no pictures. With it, a value that has no icon and an icon that
  // is not in the module give two different answers.
  auto pictures = std::make_unique<ui_test::PictureModule>(
      root_.path(), std::map<std::uint32_t, std::vector<std::uint8_t>>{});
  EXPECT_EQ(UiBmpIconSet(pictures->get(), page.get(), &param->working, 1199),
            kUiBmpMissingArgument);
  // No icon handle on the control shows that the refused value changed nothing on the page.
  EXPECT_EQ(SendDlgItemMessageW(page.get(), 1199, STM_GETICON, 0, 0), 0);
  address[0] = original;
  // With the first byte back the value maps to an icon id again, so the call gets as far as the
  // module and fails there instead.
  EXPECT_EQ(UiBmpIconSet(pictures->get(), page.get(), &param->working, 1199),
            kUiBmpMissingResource);
  EXPECT_EQ(UiBmpIconSet(nullptr, page.get(), nullptr, 1199), kUiBmpReadFailure);
}

// The layout control, subclassed at WM_INITDIALOG, paints the composed
// picture from the resource file at WM_PAINT.
TEST_F(UiBmpControlTest, SubclassedLayoutControlPaintsThePicture) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {item(1186, u"Static", u"", 0, 0, 0, 120, 120)});
  HWND control = GetDlgItem(page.get(), 1186);
  ASSERT_NE(control, nullptr);

  // The expected ids and places come from the same settings the control will paint from, so the
  // test holds for whatever the sample model plans and needs no fixed coordinates.
  LayoutPictureSettings settings;
  ASSERT_EQ(UiBmpLayReadSettings(&param->working, page.get(), &settings), 0);
  UiBmpLayPlacement placed[kUiBmpLayMaxPlaced];
  int count = 0;
  ASSERT_EQ(UiBmpLayPlan(&settings, placed, &count), kUiBmpOk);
  std::map<std::uint32_t, std::vector<std::uint8_t>> bitmaps;
  bitmaps[kUiBmpPatternBitmap] =
      ui_test::MakeBmp(2, 2, 24, [](int, int) { return std::uint32_t{0x404040}; });
  // Each id gets a flat 4 by 3 bitmap in a colour derived from the id, so one pixel tells which
  // piece was drawn. An id placed twice just writes the same map entry again.
  for (int i = 0; i < count; ++i) {
    const std::uint32_t colour = ui_test::ColourOfId(placed[i].id);
    bitmaps[placed[i].id] = ui_test::MakeBmp(4, 3, 24, [=](int, int) { return colour; });
  }
  // The sheet's resource file becomes one of these pictures.
  ui_test::PictureModule pictures(folder_, bitmaps, "Ivrel.krs", false);
  // The library module is set anew with a path inside the folder that holds the picture file
  // written above; this has to precede the paint.
  LibResetModule();
  LibInitModule(nullptr, platform::utf8_to_utf16(folder_ + "/libemberlu.so").c_str());

  const UiCtrlRow row{
      1186,         0,      nullptr, UICT_PICTURE, PreviewControlHandler, nullptr, kUiNoControl,
      kUiNoControl, nullptr};
  UiCtrlContext context{};
  ASSERT_EQ(UiCtxInit(&context, page.get(), nullptr, -4, WM_INITDIALOG), 1);
  context.row = &row;
  // The control's own procedure is read before the handler runs, because afterwards the window
  // holds only PreviewWndProc.
  const LONG_PTR own = GetWindowLongPtrW(control, GWLP_WNDPROC);
  EXPECT_EQ(PreviewControlHandler(&context, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
  EXPECT_EQ(GetWindowLongPtrW(control, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&PreviewWndProc));
  EXPECT_EQ(param->document.pictureProc, own);
  // Subclassing again keeps the control's own procedure.
  EXPECT_EQ(PreviewControlHandler(&context, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
  // Had the second call saved the current procedure, pictureProc would be PreviewWndProc itself,
  // and passing messages on to it would never end.
  EXPECT_EQ(param->document.pictureProc, own);

  PAINTSTRUCT ps{};
  // Pending painting is done first; the control is then marked invalid again so that the WM_PAINT
  // sent by hand has an area to paint.
  UpdateWindow(control);
  InvalidateRect(control, nullptr, FALSE);
  SendMessageW(control, WM_PAINT, 0, 0);
  (void)ps;
  HDC dc = GetDC(control);
  // Every placed piece is drawn where the plan puts it (later ones over
  // earlier ones).
  for (int i = 0; i < count; ++i) {
    // A piece is skipped when a later one overlaps it at all, since its corner may then be hidden.
    // With widths of 4, a later piece at x = 13 overlaps one at x = 10 (13 <= 13 and 10 < 17),
    // while one at x = 14 does not; the rows work the same way with a height of 3.
    bool covered = false;
    for (int j = i + 1; j < count; ++j)
      covered = covered || (placed[j].x <= placed[i].x + 3 && placed[i].x < placed[j].x + 4 &&
                            placed[j].y <= placed[i].y + 2 && placed[i].y < placed[j].y + 3);
    if (covered || placed[i].x < 0 || placed[i].y < 0) continue;
    // The test colours are 0xRRGGBB while a COLORREF keeps red in the low byte, so the parts are
    // taken out and put together again with RGB.
    const std::uint32_t rgb = ui_test::ColourOfId(placed[i].id);
    EXPECT_EQ(GetPixel(dc, placed[i].x, placed[i].y), RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF))
        << placed[i].id;
  }
  // Near the far corner of the 120 by 120 control the grey of the pattern bitmap is expected, so
  // the background reaches beyond the pieces.
  EXPECT_EQ(GetPixel(dc, 118, 118), RGB(0x40, 0x40, 0x40));
  ReleaseDC(control, dc);
  UiCtxClear(&context);
  // From here on, messages to the control go to its own procedure again and no longer through
  // PreviewWndProc.
  SetWindowLongPtrW(control, GWLP_WNDPROC, own);
}

// The snapshot keeps what lay behind the control and serves as the
// background of mode 0; invalidation moves its erase flag.
TEST_F(UiBmpControlTest, SnapshotIsTheBackgroundOfModeZero) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  ui_test::ModelPage page(param, {item(1100, u"Static", u"", 0, 0, 0, 40, 30)});
  HWND control = GetDlgItem(page.get(), 1100);
  ASSERT_NE(control, nullptr);
  RECT rect{};
  ASSERT_TRUE(GetClientRect(control, &rect));
  // Paints the control directly, standing in for what the page would have shown there.
  auto fill = [&](COLORREF colour) {
    HDC dc = GetDC(control);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(control, dc);
  };
  // Red is what the snapshot must keep; the blue painted later must not show through.
  fill(RGB(200, 10, 10));
  ASSERT_EQ(UiBmpSnapshot(control, 0, 0), kUiBmpOk);
  UiGdiNode* node = UiDataFindCtrlNode(page.get(), 1100);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(UiBmpSnapshot(control, 1, 0), kUiBmpOk);  // one node a control
  EXPECT_EQ(UiDataFindCtrlNode(page.get(), 1100), node);
  // The second call asked for erase flag 1 and still answered 0, but the node keeps the flag of
  // the first call: an existing snapshot is left as it is.
  EXPECT_EQ(node->value1, 0);

  fill(RGB(10, 10, 200));
  // The list has no pictures, so the draw call paints the background alone and the pixel read
  // shows just that.
  PreviewBitmapItem* list = UiBmpAllocList(0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(UiBmpDrawControl(nullptr, control, list, nullptr, TRUE, TRUE, kUiBmpBackSnapshot),
            kUiBmpOk);
  HDC dc = GetDC(control);
  EXPECT_EQ(GetPixel(dc, rect.right - 1, rect.bottom - 1), RGB(200, 10, 10));
  ReleaseDC(control, dc);
  // Without a snapshot the button face shows.
  ASSERT_EQ(UiDataRemoveCtrlNode(page.get(), 1100), 1);
  EXPECT_EQ(UiBmpDrawControl(nullptr, control, list, nullptr, TRUE, TRUE, kUiBmpBackSnapshot),
            kUiBmpOk);
  dc = GetDC(control);
  EXPECT_EQ(GetPixel(dc, 0, 0), GetSysColor(COLOR_BTNFACE));
  ReleaseDC(control, dc);
  UiBmpFreeList(list);

  // The node was removed above, so this call makes a new one and its erase flag of 1 takes effect.
  ASSERT_EQ(UiBmpSnapshot(control, 1, 0), kUiBmpOk);
  node = UiDataFindCtrlNode(page.get(), 1100);
  ASSERT_NE(node, nullptr);
  UiBmpInvalidate(page.get(), 1100);
  // The erase request works once: value1 goes from 1 to 0 and value2 takes the 1. The next
  // invalidation moves the 0 along, which leaves both at 0.
  EXPECT_EQ(node->value1, 0);
  EXPECT_EQ(node->value2, 1);
  UiBmpInvalidate(page.get(), 1100);
  EXPECT_EQ(node->value2, 0);
}

// The model picture (1217, the version dialog's, larger than its control
// here) and the device options (1187, the printer's picture in its frame)
// come from the sample model's driver data and are drawn over the button
// face; the paper
// control (1527) never shows a picture, nor a static picture of a page
// without a slot. A paint leaves no object behind.
TEST_F(UiBmpControlTest, DriverDataPicturesPaintAndPaperDrawsNothing) {
  UiSheetParam* param = MakeParam({});
  ASSERT_NE(param, nullptr);
  Set(param->working, 4103, 1);
  ui_test::ModelPage page(param, {item(1187, u"Static", u"", 0, 0, 0, 80, 60),
                                  item(1217, u"Static", u"", 0, 0, 70, 80, 60),
                                  item(1527, u"Static", u"", 0, 90, 0, 80, 60),
                                  item(1100, u"Static", u"", 0, 90, 70, 80, 60)});
  PreviewBitmapItem* list = nullptr;
  HPALETTE palette = nullptr;
  ASSERT_EQ(UiBmpModelPicture(nullptr, page.get(), GetDlgItem(page.get(), 1217), 1217,
                              &param->document, &list, &palette),
            kUiBmpOk);
  ASSERT_NE(list, nullptr);
  BITMAP b{};
  GetObjectW(list[0].bitmap, sizeof(b), &b);
  // At 440 by 225 the picture is far larger than the 80 by 60 control, so the three points probed
  // below all lie inside it.
  EXPECT_EQ(b.bmWidth, 440);
  EXPECT_EQ(b.bmHeight, 225);
  EXPECT_EQ(list[1].bitmap, nullptr);
  UiBmpFreeList(list);
  EXPECT_EQ(
      UiBmpModelPicture(nullptr, page.get(), nullptr, 1217, &param->document, &list, &palette),
      kUiBmpMissingArgument);
  EXPECT_EQ(UiBmpPaperPicture(&param->working, &list), kUiBmpReadFailure);
  EXPECT_EQ(list, nullptr);

  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const COLORREF red = RGB(200, 10, 10);
  const COLORREF dark = RGB(0x1E, 0x2A, 0x38);
  // The three points tell the cases apart: for 1187 the black frame, the white inside it and the
  // button face beyond it; red means that the paint left the control as the test filled it.
  struct Case {
    DWORD control;
    COLORREF corner, inside, beyond;  // at (0, 0), (5, 10) and (70, 55)
  };
  // 1100 is a static picture of a page without a slot: nothing to draw.
  const Case cases[] = {{1187, RGB(0, 0, 0), RGB(255, 255, 255), face},
                        {1217, dark, dark, dark},
                        {1527, red, red, red},
                        {1100, red, red, red}};
  // The system colour brush is made once, at its first use, and kept: made
  // here, it is not counted as left behind by the first paint.
  ASSERT_NE(GetSysColorBrush(COLOR_BTNFACE), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    HWND control = GetDlgItem(page.get(), static_cast<int>(c.control));
    ASSERT_NE(control, nullptr);
    const UiCtrlRow row{
        c.control,    0,      nullptr, UICT_PICTURE, PreviewControlHandler, nullptr, kUiNoControl,
        kUiNoControl, nullptr};
    UiCtrlContext context{};
    ASSERT_EQ(UiCtxInit(&context, page.get(), nullptr, -4, WM_INITDIALOG), 1);
    context.row = &row;
    const LONG_PTR own = GetWindowLongPtrW(control, GWLP_WNDPROC);
    EXPECT_EQ(PreviewControlHandler(&context, WM_INITDIALOG, 0, 0, &row, nullptr), 0);
    HDC dc = GetDC(control);
    HBRUSH brush = CreateSolidBrush(red);
    RECT rect{0, 0, 80, 60};
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ReleaseDC(control, dc);
    // Counted after the test's own brush and context are gone, so a difference after WM_PAINT can
    // only come from the paint.
    const std::size_t live = platform::gdi::live_object_count();
    InvalidateRect(control, nullptr, FALSE);
    SendMessageW(control, WM_PAINT, 0, 0);
    EXPECT_EQ(platform::gdi::live_object_count(), live);
    dc = GetDC(control);
    EXPECT_EQ(GetPixel(dc, 0, 0), c.corner);
    EXPECT_EQ(GetPixel(dc, 5, 10), c.inside);
    EXPECT_EQ(GetPixel(dc, 70, 55), c.beyond);
    ReleaseDC(control, dc);
    UiCtxClear(&context);
    SetWindowLongPtrW(control, GWLP_WNDPROC, own);
  }
}

}  // namespace
