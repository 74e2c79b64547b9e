/*
 * Checks the shared page helpers and the version dialog against the sample model. The mnemonic
 * placement test works on plain strings; the other tests run in a fixture that opens one page with
 * the note control and its companion, puts values into the working settings and reads back items,
 * texts or window state. The two layout tests open the version dialog without an instance as well
 * as with one, and compute the expected rectangles from the layout without it, so they depend on
 * VersionDlgProc leaving the template alone when there is no picture.
 */
#include "driver/ui/UiDspCom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComFont.h"
#include "driver/ui/UiDspVer.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/gdi/gdi_api.h"
#include "platform/ui/dialog.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

// Runs without the fixture: label, mnemonic text and marker are all passed as strings, so no
// resource module is needed.
TEST(UiDspComLabels, MnemonicPlacement) {
  struct Case {
    const char* what;
    const char16_t* label;
    const char16_t* mnemonic;
    const char16_t* marker;
    int placed;
    std::u16string out;
  };
  // In the first row the character after "&" in "(&S)" is S, and the first S of "Paper Size"
  // begins its second word, which gives "Paper &Size" and 1. The second row matches P to a small p
  // and keeps the label's own case. The last four rows find nothing to mark, so they expect 0 and
  // an unchanged copy of the label.
  const Case cases[] = {
      {"the letter after the marker, first occurrence", u"Paper Size", u"(&S)", u"&", 1,
       u"Paper &Size"},
      {"either case", u"paper size", u"(&P)", u"&", 1, u"&paper size"},
      {"a letter the label lacks", u"Copies", u"(&Z)", u"&", 0, u"Copies"},
      {"no marker in the mnemonic text", u"Copies", u"(C)", u"&", 0, u"Copies"},
      {"an empty marker", u"Copies", u"(&C)", u"", 0, u"Copies"},
      {"a marker at the end", u"Copies", u"(&", u"&", 0, u"Copies"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Left unset on purpose of the check below: the text compared there, with its terminator, can
    // only come from the call.
    WCHAR out[kUiFullLabelChars];
    EXPECT_EQ(UiDspComPlaceMnemonic(out, c.label, c.mnemonic, c.marker), c.placed);
    EXPECT_EQ(std::u16string(out), c.out);
  }
}

// Opens a page from static control table 21 on the model sheet. The tests change param_->working
// and read the results through the page's controls or through Face and Get.
class UiDspComTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    // The sheet is set up before the page is opened on it, and TearDown goes the other way: the
    // font entries held in param_ and the page go before the sheet does.
    ModelSheet::SetUp();
    platform::install_configured_fonts();
    using platform::testing::item;
    // Only two controls are supplied, the note 1572 and its companion 1573, because the visibility
    // test looks at no others.
    OpenPage(UiCtrTblStaticTable(21),
             {item(1572, u"Static", u"note", 0), item(1573, u"Static", u"", 0)});
  }
  void TearDown() override {
    UiComClearFontEntries(&param_->document.fonts);
    ClosePage();
    ModelSheet::TearDown();
  }
  // Fills the document's font entries from a newly built list. The list is freed here, before a
  // test uses the entries. A failing ASSERT returns from this helper only, not from the calling
  // test.
  void Fonts() {
    UiComFontList* list = UiComBuildFontList(instance_);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(UiComSetFontEntries(&param_->document.fonts, list), 1);
    UiComFreeFontList(list);
  }
  std::u16string Face(WORD item) {
    WORD type = 0;
    DWORD size = 0;
    const char16_t* text = nullptr;
    if (ItemGetValue(item, param_->working.settings, param_->working.device, &type, &size, &text) !=
            kItemOk ||
        text == nullptr)
      return u"<none>";
    return text;
  }
};

TEST_F(UiDspComTest, LabelsWithTheirMnemonicTexts) {
  HINSTANCE module = UiGetResourceModule();
  ASSERT_NE(module, nullptr);
  WCHAR out[kUiFullLabelChars];
  // The mnemonic text here is string 466 (":"), which holds no marker: the
  // label is followed by the extra text, the whole mnemonic text and the
  // suffix (string 461).
  ASSERT_EQ(UiDspComMakeLabel(module, out, u"Width", 466, 461, u" (1-9)"), 1);
  // The parts in order are "Width", the extra " (1-9)", the whole mnemonic text ":" because no
  // letter could be marked, and "inch" from string 461.
  EXPECT_EQ(std::u16string(out), u"Width (1-9):inch");
  // From the driver-data name of item 17.
  ASSERT_EQ(UiDspComItemLabel(page(), out, 17, kUiGivenText, 466, nullptr), 1);
  // Here kUiGivenText stands in the mnemonic's place and adds nothing; the colon is string 466
  // again, this time as the suffix.
  EXPECT_EQ(std::u16string(out), u"TrueType Fonts:");
  ASSERT_EQ(UiDspComJoinStrings(module, out, 460, 466, kUiGivenText), 1);
  // String 460 gives "mm" and 466 gives ":", while the third part is left out.
  EXPECT_EQ(std::u16string(out), u"mm:");
}

// Needs Fonts() first, since the items are written from the document's font entries.
TEST_F(UiDspComTest, JobStampFontForADeviceFontLeavesTheFace) {
  Fonts();
  struct Case {
    const char* what;
    const char16_t* face;
    std::vector<WORD> written;
  };
  // The two lists differ only in 358, the face item of this set: it is missing for the device font
  // and comes first for the screen face.
  const Case cases[] = {
      {"a device font: the face stays", u"KRT Sans", {365, 366, 367, 368, 369, 370, 371, 372}},
      {"a screen face: all nine",
       u"Times New Roman",
       {358, 365, 366, 367, 368, 369, 370, 371, 372}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(DdmWriteText(358, param_->working.settings, param_->working.device, c.face));
    // Fills the items with a value that is not zero, so the zeros expected for 365 and 367 below
    // must have been written by the call.
    for (WORD item = 365; item <= 371; ++item) Set(param_->working, item, 0x55);
    WORD* ids = nullptr;
    LONG count = -1;
    ASSERT_EQ(UiDspComApplyFontItems(&context_, &ids, &count, param_->working.settings,
                                     param_->working.device, kUiFontSetJobStamp),
              1);
    ASSERT_NE(ids, nullptr);
    // Compares the ids in the order in which they were written, not just as a set.
    EXPECT_EQ(std::vector<WORD>(ids, ids + count), c.written);
    // The list belongs to the caller, so it is freed on each pass of the loop.
    PsMemFree(ids, __FILE__, __LINE__);
    // Holds in both cases for different reasons: the device face was not written at all, and the
    // screen face was written with the same name.
    EXPECT_EQ(Face(358), c.face);
    EXPECT_EQ(Get(param_->working, 365), 0);  // not underlined
    EXPECT_EQ(Get(param_->working, 367), 0);  // the character set of the lookup
  }
}

TEST_F(UiDspComTest, OutputNoteFollowsTheOutputSettings) {
  const UiCtrlRow& note = UiCtrTblStaticTable(21)->rows[0];
  // The test calls the handler of the first row directly, so it stops here if table 21 no longer
  // begins with the note.
  ASSERT_EQ(note.controlId, 1572u);
  struct Case {
    const char* what;
    LONGLONG item332, item333, item388, item16;
    bool shown;
  };
  // The first row is the base case with values 1, 4, 2 and 2. Row two changes item 388 to 12 and
  // still shows the note; the rows after that change a single value of the base case and expect it
  // hidden.
  const Case cases[] = {
      {"an output with the note", 1, 4, 2, 1 + 1, true},
      {"output 12 has it too", 1, 4, 12, 2, true},
      {"output 4 hides it", 1, 4, 4, 2, false},
      {"output 5 hides it", 1, 4, 5, 2, false},
      {"1-sided printing hides it", 1, 4, 2, 1, false},
      {"the switch off hides it", 0, 4, 2, 2, false},
      {"another mode hides it", 1, 3, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(param_->working, 332, c.item332);
    Set(param_->working, 333, c.item333);
    Set(param_->working, 388, c.item388);
    Set(param_->working, 16, c.item16);
    // The items are set before the reload, and the refresh is sent after it, so the handler sees
    // the values of this case.
    Reload();
    // The row's own handler is called without the usual dispatch, so the context is first given
    // the general handler of the row's type.
    context_.handler = UiCtrlGetTypeHandler(note.type);
    note.handler(&context_, UIM_REFRESH, 0, 0, &note, note.extra);
    // IsWindowVisible also depends on the parent windows, so the shown cases need the page itself
    // to be visible. The comparison with FALSE turns its BOOL into a bool.
    EXPECT_EQ(IsWindowVisible(Control(1572)) != FALSE, c.shown);
    EXPECT_EQ(IsWindowVisible(Control(1573)) != FALSE, c.shown);
  }
}

TEST_F(UiDspComTest, VersionTextsComeFromTheDriverData) {
  WCHAR* text1 = nullptr;
  WCHAR* text2 = nullptr;
  ASSERT_EQ(UiDspVerGetTexts(page(), instance_, &text1, &text2), 1);
  EXPECT_EQ(std::u16string(text1), u"Tessik Calvoro KRT-M35\nVersion 1.8.8 Tessik Calvoro");
  EXPECT_EQ(std::u16string(text2), u"Monochrome 35 ppm");
  PsMemFree(text1, __FILE__, __LINE__);
  PsMemFree(text2, __FILE__, __LINE__);
}

// The colour of pixel (x, y) of a packed 8-bit bitmap: header, colour
// table, rows from the bottom.
COLORREF DibPixel(const BYTE* dib, LONG x, LONG y) {
  BITMAPINFOHEADER h{};
  // Copied out because a byte buffer promises no alignment for the header structure.
  std::memcpy(&h, dib, sizeof h);
  // A colour count of 0 in the header of an 8-bit bitmap means the full table of 256 entries.
  const DWORD colours = h.biClrUsed != 0 ? h.biClrUsed : 256;
  const BYTE* table = dib + h.biSize;
  const BYTE* bits = table + 4 * colours;
  // Rows are padded to a multiple of four bytes: a width of 440 gives 440, a width of 441 gives
  // 444.
  const LONG stride = (h.biWidth + 3) / 4 * 4;
  // A positive height means the last row is stored first: with height 225, y = 0 reads stored row
  // 224. A negative height means the rows run from the top.
  const LONG row = h.biHeight > 0 ? h.biHeight - 1 - y : y;
  // Table entries take four bytes and store blue, green, red, hence the reversed order in RGB
  // below.
  const BYTE* c = table + 4 * bits[row * stride + x];
  return RGB(c[2], c[1], c[0]);
}

// The version dialog's controls as it opens, in its client coordinates.
struct VersionLayout {
  RECT client{};
  std::vector<RECT> rects;  // kVersionControls, in order
  std::vector<bool> visible;
  std::u16string summary;
  std::u16string text1, text2;  // the window texts of the controls drawn in
};
// The order fixes the indices used below: 0 is the picture, 1 and 2 the texts, 3 the summary line,
// 4 and 5 the buttons.
constexpr int kVersionControls[] = {kUiVerPicture, kUiVerText1,  kUiVerText2,
                                    kUiVerFrame,   kUiVerButton, kUiVerOk};

// Appends to the vectors, so it expects a fresh VersionLayout. The rectangles come in screen
// coordinates and are mapped to the dialog's client area as two points.
void ReadVersionLayout(HWND dialog, VersionLayout* seen) {
  GetClientRect(dialog, &seen->client);
  for (int id : kVersionControls) {
    HWND control = GetDlgItem(dialog, id);
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    seen->rects.push_back(r);
    seen->visible.push_back(IsWindowVisible(control) != FALSE);
  }
  WCHAR text[300] = {};
  GetWindowTextW(GetDlgItem(dialog, kUiVerFrame), text, 300);
  seen->summary = text;
  GetWindowTextW(GetDlgItem(dialog, kUiVerText1), text, 300);
  seen->text1 = text;
  GetWindowTextW(GetDlgItem(dialog, kUiVerText2), text, 300);
  seen->text2 = text;
}

// The version dialog opened as the Advanced page opens it, with the sample
// model's picture, which is drawn for the template: the picture control and
// the dialog change by dx and dy (the picture's size less the client width
// and the bottom of the summary line), the texts move to their place times
// the picture's scale s, the summary line, Read Me and OK move by dx and
// dy, and the summary line is hidden. The texts then lie on the picture's
// dark part. Without a picture the template stays as it is.
TEST_F(UiDspComTest, VersionDialogFitsTheModelPicture) {
  // Opens the dialog once as a modal dialog and fills `seen` while it is up. A null instance means
  // no picture, which gives the template's own layout.
  auto open = [&](DddInstance* instance, VersionLayout* seen) {
    UiSheetParam* param = MakeParam({{8, UiCtrTblStaticTable(8), nullptr}});
    ASSERT_NE(param, nullptr);
    param->document.instance = instance;
    // The user agent is one shared object, so it is reset before the script for this opening is
    // set.
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::DialogScript script;
    script.template_id = kUiVerTemplate;
    // The layout is read in a script step because DialogBoxParamW returns only after the dialog
    // has closed.
    script.steps.push_back(
        platform::AgentStep::run([seen](HWND dialog) { ReadVersionLayout(dialog, seen); }));
    platform::UserAgent::instance().script_dialog(script);
    const INT_PTR result = DialogBoxParamW(UiGetResourceModule(), MAKEINTRESOURCEW(kUiVerTemplate),
                                           page(), VersionDlgProc, reinterpret_cast<LPARAM>(param));
    EXPECT_EQ(result, 1);  // OK, the default button
  };
  VersionLayout with, without;
  open(instance_, &with);
  open(nullptr, &without);
  // A failed ASSERT inside the lambda ends only the lambda; these size checks then stop the test
  // before the rectangles are indexed.
  ASSERT_EQ(with.rects.size(), std::size(kVersionControls));
  ASSERT_EQ(without.rects.size(), std::size(kVersionControls));
  BYTE* dib =
      DAccessGetModelPicture(instance_->model, instance_->common, nullptr, nullptr, nullptr);
  ASSERT_NE(dib, nullptr);
  BITMAPINFOHEADER header{};
  std::memcpy(&header, dib, sizeof header);
  ASSERT_EQ(header.biBitCount, 8);
  const LONG width = header.biWidth;
  // The sign of the height only tells the row order, so the size is its absolute value.
  const LONG height = std::labs(header.biHeight);
  const RECT picture = without.rects[0];
  const LONG dx = width - without.client.right;
  const LONG dy = height - without.rects[3].bottom;
  // The smaller of the two ratios, so positions scaled by it fit the picture in both directions.
  const double s = std::min(static_cast<double>(height) / (picture.bottom - picture.top),
                            static_cast<double>(width) / (picture.right - picture.left));
  EXPECT_EQ(with.client.right, without.client.right + dx);
  EXPECT_EQ(with.client.bottom, without.client.bottom + dy);
  EXPECT_EQ(with.rects[0].left, picture.left);
  EXPECT_EQ(with.rects[0].top, picture.top);
  // The control changes by the same amount as the dialog; it is not set to the picture's own size.
  EXPECT_EQ(with.rects[0].right - with.rects[0].left, picture.right - picture.left + dx);
  EXPECT_EQ(with.rects[0].bottom - with.rects[0].top, picture.bottom - picture.top + dy);
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(kVersionControls[i]);
    const RECT& before = without.rects[i];
    // The cast drops the fraction just as the dialog's own cast does, so the positions can be
    // compared exactly.
    EXPECT_EQ(with.rects[i].left, static_cast<LONG>(before.left * s));
    EXPECT_EQ(with.rects[i].top, static_cast<LONG>(before.top * s));
    EXPECT_EQ(with.rects[i].right - with.rects[i].left, before.right - before.left);
    EXPECT_TRUE(with.visible[i]);
    // The white text falls on the picture (its top in the control that
    // shows it), on its dark part.
    const RECT& shown = with.rects[0];
    const RECT& text = with.rects[i];
    // These bounds must hold before the pixel loop: they keep the coordinates passed to DibPixel
    // inside the bitmap.
    ASSERT_GE(text.left, shown.left);
    ASSERT_GE(text.top, shown.top);
    ASSERT_LT(text.top, shown.bottom);
    ASSERT_LE(text.right, std::min(shown.right, shown.left + width));
    ASSERT_LE(text.bottom, shown.top + height);
    int light = 0;
    for (LONG y = text.top; y < text.bottom; ++y) {
      for (LONG x = text.left; x < text.right; ++x) {
        const COLORREF c = DibPixel(dib, x - shown.left, y - shown.top);
        // A pixel counts as light when its brightest channel is above 0x60 (96), so one strong
        // colour is enough.
        if (std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) > 0x60) ++light;
      }
    }
    EXPECT_EQ(light, 0);
  }
  for (std::size_t i : {3u, 4u, 5u}) {
    SCOPED_TRACE(kVersionControls[i]);
    EXPECT_EQ(with.rects[i].left, without.rects[i].left + dx);
    EXPECT_EQ(with.rects[i].top, without.rects[i].top + dy);
  }
  // The summary line is hidden but keeps its window text, which the next check reads.
  EXPECT_FALSE(with.visible[3]);
  EXPECT_EQ(with.summary,
            u"Tessik Calvoro KRT-M35\nVersion 1.8.8 Tessik Calvoro\nMonochrome 35 ppm");
  EXPECT_EQ(with.text1, u"Tessik Calvoro KRT-M35\nVersion 1.8.8 Tessik Calvoro");
  EXPECT_EQ(with.text2, u"Monochrome 35 ppm");
  // Without a picture all six controls stay visible, the summary line among them.
  EXPECT_EQ(without.visible, std::vector<bool>(std::size(kVersionControls), true));
  // Freed last because the pixel loop above reads from it.
  PSMEM_FREE(dib);
}

// A template smaller or larger than the model picture (440 x 225) changes by
// what the picture needs: the dialog and the picture control grow or shrink
// by dx and dy, the summary line and the buttons move by them, the texts are
// placed by the picture's scale.
TEST_F(UiDspComTest, VersionDialogGrowsAndShrinksToThePicture) {
  using platform::testing::item;
  struct Case {
    const char* what;
    // Sizes and most positions are multiples of this: the picture control is 16 x 12 units at 1
    // and 256 x 192 at 16.
    short unit;  // dialog units of the template's grid
  };
  const Case cases[] = {{"a small template grows", 1}, {"a large template shrinks", 16}};
  constexpr LONG kWidth = 440, kHeight = 225;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const short u = c.unit;
    // Creates the dialog from a template built in memory and appends five rectangles: 0 is the
    // client area, 1 the picture, 2 the first text, 3 the summary line and 4 OK.
    const auto layout = [u](DddInstance* instance, UiSheetParam* param, std::vector<RECT>* rects) {
      param->document.instance = instance;
      platform::DialogTemplate tmpl = platform::testing::dialog(
          u"Version", {item(kUiVerPicture, u"Static", u"", 0, 2, 2, static_cast<short>(16 * u),
                            static_cast<short>(12 * u)),
                       item(kUiVerText1, u"Static", u"", 0, static_cast<short>(8 * u),
                            static_cast<short>(4 * u), 10, 4),
                       item(kUiVerText2, u"Static", u"", 0, static_cast<short>(8 * u),
                            static_cast<short>(10 * u), 10, 4),
                       item(kUiVerFrame, u"Static", u"", 0, static_cast<short>(2 * u),
                            static_cast<short>(16 * u), 16, 1),
                       item(kUiVerButton, u"Button", u"", 0, static_cast<short>(6 * u),
                            static_cast<short>(18 * u), 8, 4),
                       item(kUiVerOk, u"Button", u"OK", 0, static_cast<short>(12 * u),
                            static_cast<short>(18 * u), 8, 4)});
      tmpl.cx = static_cast<short>(22 * u);
      tmpl.cy = static_cast<short>(24 * u);
      HWND dialog = create_dialog(nullptr, tmpl, nullptr, VersionDlgProc,
                                  reinterpret_cast<LPARAM>(param), 0, false);
      ASSERT_NE(dialog, nullptr);
      RECT client{};
      GetClientRect(dialog, &client);
      rects->push_back(client);
      for (int id : {kUiVerPicture, kUiVerText1, kUiVerFrame, kUiVerOk}) {
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, id), &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        rects->push_back(r);
      }
      // Destroyed before the next layout is made; WM_DESTROY also releases the fonts that version
      // dialogs share.
      DestroyWindow(dialog);
    };
    UiSheetParam* param = MakeParam({{8, UiCtrTblStaticTable(8), nullptr}});
    ASSERT_NE(param, nullptr);
    std::vector<RECT> before, after;
    // The same param serves both runs; only its instance changes, from null for the plain template
    // to the model with the picture.
    layout(nullptr, param, &before);
    layout(instance_, param, &after);
    ASSERT_EQ(before.size(), 5u);
    ASSERT_EQ(after.size(), 5u);
    const LONG dx = kWidth - before[0].right;
    const LONG dy = kHeight - before[3].bottom;
    // Makes sure the cases test what they claim: both differences are positive for the small
    // template, and neither is for the large one.
    EXPECT_EQ(dx > 0, u == 1);
    EXPECT_EQ(dy > 0, u == 1);
    EXPECT_EQ(after[0].right, before[0].right + dx);
    EXPECT_EQ(after[0].bottom, before[0].bottom + dy);
    EXPECT_EQ(after[1].right - after[1].left, before[1].right - before[1].left + dx);
    EXPECT_EQ(after[1].bottom - after[1].top, before[1].bottom - before[1].top + dy);
    for (int i : {3, 4}) {
      EXPECT_EQ(after[i].left, before[i].left + dx);
      EXPECT_EQ(after[i].top, before[i].top + dy);
    }
    // The scale compares the picture with the control's size in the template, before the control
    // was resized.
    const double sx = static_cast<double>(kWidth) / (before[1].right - before[1].left);
    const double sy = static_cast<double>(kHeight) / (before[1].bottom - before[1].top);
    const double s = sx < sy ? sx : sy;
    EXPECT_EQ(after[2].left, static_cast<LONG>(before[2].left * s));
    EXPECT_EQ(after[2].top, static_cast<LONG>(before[2].top * s));
  }
}

}  // namespace
