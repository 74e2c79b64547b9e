#include "driver/ui/UiDspCom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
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

TEST(UiDspComLabels, MnemonicPlacement) {
  struct Case {
    const char* what;
    const char16_t* label;
    const char16_t* mnemonic;
    const char16_t* marker;
    int placed;
    std::u16string out;
  };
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
    WCHAR out[kUiFullLabelChars];
    EXPECT_EQ(UiDspComPlaceMnemonic(out, c.label, c.mnemonic, c.marker), c.placed);
    EXPECT_EQ(std::u16string(out), c.out);
  }
}

class UiDspComTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    platform::install_configured_fonts();
    using platform::testing::item;
    OpenPage(UiCtrTblStaticTable(21),
             {item(1572, u"Static", u"note", 0), item(1573, u"Static", u"", 0)});
  }
  void TearDown() override {
    UiComClearFontEntries(&param_->document.fonts);
    ClosePage();
    ModelSheet::TearDown();
  }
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
  EXPECT_EQ(std::u16string(out), u"Width (1-9):inch");
  // From the driver-data name of item 17.
  ASSERT_EQ(UiDspComItemLabel(page(), out, 17, kUiGivenText, 466, nullptr), 1);
  EXPECT_EQ(std::u16string(out), u"TrueType Fonts:");
  ASSERT_EQ(UiDspComJoinStrings(module, out, 460, 466, kUiGivenText), 1);
  EXPECT_EQ(std::u16string(out), u"mm:");
}

TEST_F(UiDspComTest, JobStampFontForADeviceFontLeavesTheFace) {
  Fonts();
  struct Case {
    const char* what;
    const char16_t* face;
    std::vector<WORD> written;
  };
  const Case cases[] = {
      {"a device font: the face stays", u"KRT Sans", {365, 366, 367, 368, 369, 370, 371, 372}},
      {"a screen face: all nine",
       u"Times New Roman",
       {358, 365, 366, 367, 368, 369, 370, 371, 372}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(DdmWriteText(358, param_->working.settings, param_->working.device, c.face));
    for (WORD item = 365; item <= 371; ++item) Set(param_->working, item, 0x55);
    WORD* ids = nullptr;
    LONG count = -1;
    ASSERT_EQ(UiDspComApplyFontItems(&context_, &ids, &count, param_->working.settings,
                                     param_->working.device, kUiFontSetJobStamp),
              1);
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<WORD>(ids, ids + count), c.written);
    PsMemFree(ids, __FILE__, __LINE__);
    EXPECT_EQ(Face(358), c.face);
    EXPECT_EQ(Get(param_->working, 365), 0);  // not underlined
    EXPECT_EQ(Get(param_->working, 367), 0);  // the character set of the lookup
  }
}

TEST_F(UiDspComTest, OutputNoteFollowsTheOutputSettings) {
  const UiCtrlRow& note = UiCtrTblStaticTable(21)->rows[0];
  ASSERT_EQ(note.controlId, 1572u);
  struct Case {
    const char* what;
    LONGLONG item332, item333, item388, item16;
    bool shown;
  };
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
    Reload();
    context_.handler = UiCtrlGetTypeHandler(note.type);
    note.handler(&context_, UIM_REFRESH, 0, 0, &note, note.extra);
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

// The version dialog opened as the Advanced page opens it: the dialog and
// its picture grow to the model picture; without one it keeps its size.
TEST_F(UiDspComTest, VersionDialogFitsTheModelPicture) {
  struct Seen {
    RECT dialog{}, picture{}, frame{};
    bool frameVisible = true;
    bool textsVisible = true;
    std::u16string summary;
  };
  auto open = [&](DddInstance* instance, Seen* seen) {
    UiSheetParam* param = MakeParam({{8, UiCtrTblStaticTable(8), nullptr}});
    ASSERT_NE(param, nullptr);
    param->document.instance = instance;
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    platform::DialogScript script;
    script.template_id = kUiVerTemplate;
    script.steps.push_back(platform::AgentStep::run([seen](HWND dialog) {
      GetWindowRect(dialog, &seen->dialog);
      GetWindowRect(GetDlgItem(dialog, kUiVerPicture), &seen->picture);
      seen->frameVisible = IsWindowVisible(GetDlgItem(dialog, kUiVerFrame)) != FALSE;
      WCHAR text[300] = {};
      GetWindowTextW(GetDlgItem(dialog, kUiVerFrame), text, 300);
      seen->summary = text;
      GetWindowRect(GetDlgItem(dialog, kUiVerFrame), &seen->frame);
      seen->textsVisible = IsWindowVisible(GetDlgItem(dialog, kUiVerText1)) != FALSE ||
                           IsWindowVisible(GetDlgItem(dialog, kUiVerText2)) != FALSE;
    }));
    platform::UserAgent::instance().script_dialog(script);
    const INT_PTR result = DialogBoxParamW(UiGetResourceModule(), MAKEINTRESOURCEW(kUiVerTemplate),
                                           page(), VersionDlgProc, reinterpret_cast<LPARAM>(param));
    EXPECT_EQ(result, 1);  // OK, the default button
  };
  Seen with, without;
  open(instance_, &with);
  open(nullptr, &without);
  // The sample picture (64 x 48) is smaller than the template: the size
  // stays, and the texts, which it cannot carry, show as the words of the
  // summary frame below the picture in place of the white texts.
  EXPECT_EQ(with.dialog.right - with.dialog.left, without.dialog.right - without.dialog.left);
  EXPECT_EQ(with.dialog.bottom - with.dialog.top, without.dialog.bottom - without.dialog.top);
  EXPECT_TRUE(with.frameVisible);
  EXPECT_FALSE(with.textsVisible);
  EXPECT_GE(with.frame.top, with.picture.bottom);
  EXPECT_EQ(with.picture.bottom - with.picture.top, 48);
  EXPECT_GE(with.frame.bottom - with.frame.top, 3 * 8) << "three lines";
  EXPECT_LE(with.frame.bottom, with.dialog.bottom);
  EXPECT_TRUE(without.frameVisible);  // nothing moved or hidden
  EXPECT_TRUE(without.textsVisible);
  EXPECT_EQ(with.summary,
            u"Tessik Calvoro KRT-M35\nVersion 1.8.8 Tessik Calvoro\nMonochrome 35 ppm");
}

// A template smaller than the model picture (64 x 48) grows by what the
// picture needs: the dialog and the picture control by dx and dy, the frame
// and the buttons moved by them, the texts placed by the picture's scale.
TEST_F(UiDspComTest, VersionDialogGrowsToALargerPicture) {
  using platform::testing::item;
  const auto layout = [](DddInstance* instance, UiSheetParam* param, std::vector<RECT>* rects) {
    param->document.instance = instance;
    platform::DialogTemplate small =
        platform::testing::dialog(u"Version", {item(kUiVerPicture, u"Static", u"", 0, 2, 2, 16, 12),
                                               item(kUiVerText1, u"Static", u"", 0, 8, 4, 10, 4),
                                               item(kUiVerText2, u"Static", u"", 0, 8, 10, 10, 4),
                                               item(kUiVerFrame, u"Static", u"", 0, 2, 16, 16, 1),
                                               item(kUiVerButton, u"Button", u"", 0, 2, 18, 8, 4),
                                               item(kUiVerOk, u"Button", u"OK", 0, 12, 18, 8, 4)});
    small.cx = 22;
    small.cy = 24;
    HWND dialog = create_dialog(nullptr, small, nullptr, VersionDlgProc,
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
    DestroyWindow(dialog);
  };
  UiSheetParam* param = MakeParam({{8, UiCtrTblStaticTable(8), nullptr}});
  ASSERT_NE(param, nullptr);
  std::vector<RECT> before, after;
  layout(nullptr, param, &before);
  layout(instance_, param, &after);
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(after.size(), 5u);
  const LONG dx = 64 - before[0].right;
  const LONG dy = 48 - before[3].bottom;
  ASSERT_GT(dx, 0);
  ASSERT_GT(dy, 0);
  EXPECT_EQ(after[0].right, before[0].right + dx);
  EXPECT_EQ(after[0].bottom, before[0].bottom + dy);
  EXPECT_EQ(after[1].right - after[1].left, before[1].right - before[1].left + dx);
  EXPECT_EQ(after[1].bottom - after[1].top, before[1].bottom - before[1].top + dy);
  for (int i : {3, 4}) {
    EXPECT_EQ(after[i].left, before[i].left + dx);
    EXPECT_EQ(after[i].top, before[i].top + dy);
  }
  const double sx = 64.0 / (before[1].right - before[1].left);
  const double sy = 48.0 / (before[1].bottom - before[1].top);
  const double s = sx < sy ? sx : sy;
  EXPECT_EQ(after[2].left, static_cast<LONG>(before[2].left * s));
  EXPECT_EQ(after[2].top, static_cast<LONG>(before[2].top * s));
}

}  // namespace
