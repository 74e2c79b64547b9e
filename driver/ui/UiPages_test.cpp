// Tests of the Basic, Tray/Output, Graphics and Advanced pages, the
// Tray/Output sub-dialogs and the margin dialog: each page is made from its
// template in the resource file over a sheet of the monochrome sample model,
// its rows get the page notifications the message layer sends, and the
// settings, controls, dialogs and message boxes are checked.
#include "driver/ui/UiPages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DAccess.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/items/SettingItemCatalogue.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/settings/store/StampReg.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/testing/UiTestPageSheet.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_records.h"
#include "platform/text/wide_string.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

TEST(UiPagesModel, SampleModelDefaultsBuild) {
  const std::string path = std::string(KRT_MODEL_DIR) + "/KRTM35.DDD";
  DddInstance* instance = CdddOpenPath(platform::utf8_to_utf16(path).c_str());
  ASSERT_NE(instance, nullptr);
  std::unique_ptr<unsigned char[]> settings(new unsigned char[4956]());
  std::unique_ptr<unsigned char[]> device(new unsigned char[3504]());
  WORD failed = 0;
  EXPECT_EQ(DdmBuildDefaults(instance, settings.get(), device.get(), u"KRT-M35", &failed), 1)
      << "item " << failed;
  CdddClose(instance);
}

// ----------------------------------------------------------- zoom values

TEST(ZoomForPapers, StandardPapersFixedTargetsAndPairs) {
  struct Case {
    WORD source, target;
    LONG zoom;
  };
  const Case cases[] = {
      // The table of the five standard papers, one row each way.
      {8, 8, 1000},
      {8, 11, 498},
      {8, 9, 707},
      {8, 12, 865},
      {8, 13, 611},
      {11, 8, 2000},
      {11, 11, 1000},
      {11, 9, 1414},
      {11, 12, 1733},
      {11, 13, 1223},
      {9, 8, 1414},
      {9, 11, 704},
      {9, 9, 1000},
      {9, 12, 1223},
      {9, 13, 865},
      {12, 8, 1153},
      {12, 11, 575},
      {12, 9, 815},
      {12, 12, 1000},
      {12, 13, 706},
      {13, 8, 1631},
      {13, 11, 813},
      {13, 9, 1153},
      {13, 12, 1412},
      {13, 13, 1000},
      // Fixed targets win over the table and the pairs.
      {8, 267, 1000},
      {11, 305, 1000},
      {257, 273, 1000},
      {9, 345, 1000},
      // The pair list: both entries of source 257, and pairs read in order.
      {257, 66, 500},
      {257, 9, 250},
      {9, 257, 4000},
      {66, 257, 2000},
      {270, 8, 500},
      {317, 319, 500},
      {319, 317, 2000},
      {300, 283, 2000},
      {283, 300, 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    LONG zoom = -1;
    EXPECT_EQ(ZoomForPapers(nullptr, c.source, c.target, &zoom), 1);
    EXPECT_EQ(zoom, c.zoom);
  }
  // A pair not in any list needs the papers' sizes.
  LONG zoom = -1;
  EXPECT_EQ(ZoomForPapers(nullptr, 1, 5, &zoom), 0);
}

TEST(ZoomForPapers, ComputedFromTheExtents) {
  struct Case {
    const char* what;
    UiPaperExtent source, target;
    int answer;
    LONG zoom;
  };
  const Case cases[] = {
      {"fixed papers: the smaller ratio", {2100, 2970, false}, {1480, 2100, false}, 1, 704},
      {"width ratio smaller", {2000, 1000, false}, {1000, 2000, false}, 1, 500},
      {"endless source: width only", {2100, 10000, false}, {1050, 1480, false}, 1, 500},
      {"endless custom source counts its height", {2100, 10000, true}, {1050, 1480, false}, 1, 148},
      {"endless paper 317 counts its height", {2100, 10000, true}, {4200, 5000, false}, 1, 500},
      {"endless custom target: 10000 as its height",
       {1000, 20000, false},
       {2000, 10000, true},
       1,
       500},
      {"endless plain target: width only", {1000, 20000, false}, {2000, 10000, false}, 1, 2000},
      {"source without width", {0, 2970, false}, {2100, 2970, false}, 0, -1},
      {"source without height (a slot smaller than its margins)",
       {2100, -84, true},
       {2100, 2970, false},
       0,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG zoom = -1;
    EXPECT_EQ(ZoomForPaperExtents(c.source, c.target, &zoom), c.answer);
    EXPECT_EQ(zoom, c.zoom);
  }
}

// ------------------------------------------------------------ pages

using platform::UserAgent;

class UiPagesTest : public ui_test::PageSheet {
 protected:
  // The margin dialog and the Tray/Output and secure-print sub-dialogs.
  UiPagesTest() { subSlots_ = {15, 20, 21, 22}; }
  // The settings the output note of the Tray/Output page depends on.
  void SetNote(LONGLONG paperList, LONGLONG scaling, LONGLONG duplex, LONGLONG media) {
    const UiSetDat pair{settings_.get(), device_.get()};
    Set(pair, 332, paperList);
    Set(pair, 333, scaling);
    Set(pair, 16, duplex);
    Set(pair, 388, media);
  }
};

// ------------------------------------------------------------ Basic

TEST_F(UiPagesTest, BasicZoomByHandSetsBothZoomsToFull) {
  Open(0, 520);
  Change({{263, 500}, {480, 700}});
  Change({{1281, 1}});
  EXPECT_EQ(Value(263), 1000);
  EXPECT_EQ(Value(480), 1000);
  // Per mille shown in percent.
  EXPECT_EQ(Text(1010), u"100");
  EXPECT_EQ(Text(1794), u"100");
  EXPECT_EQ(GetWindowLongW(Control(1010), GWL_STYLE) & ES_READONLY, 0);
}

TEST_F(UiPagesTest, BasicZoomFollowsThePapers) {
  struct Case {
    LONGLONG paper, output, zoom;
    const char16_t* shown;  // in percent
  };
  const Case cases[] = {
      {8, 11, 498, u"49.8"}, {11, 8, 2000, u"200"}, {9, 267, 1000, u"100"}, {9, 11, 704, u"70.4"}};
  Open(0, 520);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " -> " << c.output);
    Change({{8, c.paper}, {262, c.output}});
    EXPECT_EQ(Value(263), c.zoom);
    EXPECT_EQ(Text(1010), c.shown);
    // The computed zoom is shown, not typed.
    EXPECT_NE(GetWindowLongW(Control(1010), GWL_STYLE) & ES_READONLY, 0);
  }
}

TEST_F(UiPagesTest, BasicZoomTypedIsInBothZoomsWhenThePageIsLeft) {
  Open(0, 520);
  Change({{1281, 1}});
  Change({{1347, 1}});
  SetFocus(Control(1010));
  SetWindowTextW(Control(1010), u"150");
  Command(1010, EN_CHANGE);
  EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
  EXPECT_EQ(Value(263), 1500);
  EXPECT_EQ(Value(480), 1500);
}

TEST_F(UiPagesTest, BasicSecurePrintOpensItsDialogWhenSwitchedOn) {
  Open(0, 520);
  // Off: the button does nothing.
  Command(5354, BN_CLICKED);
  EXPECT_EQ(ShownTemplates(), std::vector<int>{});
  Commands().clear();
  Change({{334, 1}});
  const WORD posted = PostedCommand();
  ASSERT_EQ(posted, 5354);
  Command(posted, BN_CLICKED);
  EXPECT_EQ(ShownTemplates(), std::vector<int>{533});
}

TEST_F(UiPagesTest, BasicCopiesReadOnlyForOneTraySetting) {
  struct Case {
    const char* what;
    LONGLONG source, tray, output, locked;
    bool readOnly;
  };
  const Case cases[] = {
      {"bypass tray, held, locked", 4, 1, 3, 1, true},
      {"chosen through the tray item", 15, 4, 3, 1, true},
      {"not locked", 4, 1, 3, 0, false},
      {"another output", 4, 1, 1, 1, false},
      {"another tray", 1, 4, 3, 1, false},
  };
  Open(0, 520);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Change({{13, c.source}, {265, c.tray}, {388, c.output}, {1313, c.locked}});
    EXPECT_EQ((GetWindowLongW(Control(1011), GWL_STYLE) & ES_READONLY) != 0, c.readOnly);
  }
}

// ------------------------------------------------------------ Tray/Output

TEST_F(UiPagesTest, TrayOutputKindNineOpensItsDialogByItself) {
  Open(1, 521);
  EXPECT_FALSE(IsWindowVisible(Control(1003)));
  // The output kind is an N-up position value: it needs the pages per sheet.
  Change({{295, 1}, {320, 2}});
  EXPECT_TRUE(ShownTemplates().empty());
  Change({{320, 9}});
  EXPECT_EQ(ShownTemplates(), std::vector<int>{532});
  EXPECT_FALSE(IsWindowVisible(Control(1003)));
}

TEST_F(UiPagesTest, TrayOutputDeviceChoosesTheOutputItem) {
  struct Case {
    LONGLONG device;
    WORD item;
  };
  for (const Case& c : {Case{7, 331}, Case{0, 472}, Case{3, 472}}) {
    SCOPED_TRACE(c.device);
    Set(UiSetDat{settings_.get(), device_.get()}, 4646, c.device);
    Open(1, 521);
    EXPECT_EQ(CurrentItem(1015), c.item);
    Close();
  }
}

// The output note's settings: it has something to show only for paper size
// list 1, image scaling 4, both sides and a media type of the note's.
struct NoteCase {
  const char* what;
  LONGLONG paperList, scaling, duplex, media;
};
constexpr NoteCase kNoteCases[] = {
    {"the note shows", 1, 4, 2, 1},
    {"another media type that has a note", 1, 4, 3, 12},
    {"a media type without a note", 1, 4, 2, 4},
    {"one side", 1, 4, 1, 1},
    {"item 332 not 1", 0, 4, 2, 1},
    {"item 333 not 4", 1, 0, 2, 1},
};

// The model offers no image scaling 4, so its rule hides the note's buttons
// whatever the settings.
TEST_F(UiPagesTest, TrayOutputNoteButtonsAreNotOfferedByTheModel) {
  for (const NoteCase& c : kNoteCases) {
    SCOPED_TRACE(c.what);
    SetNote(c.paperList, c.scaling, c.duplex, c.media);
    Open(1, 521);
    for (DWORD button : {1004u, 1006u}) {
      SCOPED_TRACE(button);
      EXPECT_FALSE(IsWindowVisible(Control(button)));
      EXPECT_FALSE(IsWindowEnabled(Control(button)));
    }
    Close();
  }
}

// The text of a model source of data/models.
std::string ModelSource(const char* file) {
  std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The monochrome sample model without the rule on the note's buttons: no
// code of the pages decides for the model, so the buttons stay enabled
// whatever the note shows.

class UiNoNoteRuleTest : public UiPagesTest {
 protected:
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    std::string model = Source("krt_m35.src");
    const std::string rule = " rules1=output-note-none";
    for (std::size_t at = model.find(rule); at != std::string::npos; at = model.find(rule))
      model.erase(at, rule.size());
    ASSERT_TRUE(models_.Compile(model, "KRTM35.DDD", Source("krt_common.src"), "KRTM35CM.DDD"));
    Install(models_.path().string(), "KRTM35.DDD", "KRTM35CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
  }
  static std::string Source(const char* file) { return ModelSource(file); }
  cddd_test::Folder models_;
};

// The monochrome sample model with the items it does not offer added back:
// the margin and print position dialog.
class UiExtraItemsTest : public UiPagesTest {
 protected:
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    ASSERT_TRUE(
        models_.Compile(ModelSource("krt_m35.src") + ModelSource("testing/krt_m35_extra_items.src"),
                        "KRTM35.DDD", ModelSource("krt_common.src"), "KRTM35CM.DDD"));
    Install(models_.path().string(), "KRTM35.DDD", "KRTM35CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
  }
  cddd_test::Folder models_;
};

TEST_F(UiNoNoteRuleTest, NoteButtonsWithoutTheRuleStayEnabled) {
  for (const NoteCase& c : kNoteCases) {
    SCOPED_TRACE(c.what);
    SetNote(c.paperList, c.scaling, c.duplex, c.media);
    Open(1, 521);
    EXPECT_TRUE(IsWindowEnabled(Control(1004)));
    EXPECT_TRUE(IsWindowEnabled(Control(1006)));
    Close();
  }
}

TEST_F(UiPagesTest, AdjustmentRowsBindOneValueOfTheirGroup) {
  struct Case {
    int slot, templateId;
    LONGLONG byKind, kind;
    DWORD control;
    WORD item;
  };
  const Case cases[] = {
      {10, 509, 0, 1, 1094, 274}, {10, 509, 0, 1, 1099, 278}, {10, 509, 1, 1, 1094, 276},
      {10, 509, 1, 1, 1099, 280}, {2, 505, 1, 2, 1103, 285},  {2, 505, 0, 2, 1103, 282},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.slot << " control " << c.control);
    const UiSetDat pair{settings_.get(), device_.get()};
    Set(pair, 1314, c.byKind);
    Set(pair, 272, c.kind);
    Open(c.slot, c.templateId);
    EXPECT_EQ(CurrentItem(c.control), c.item);
    Close();
  }
}

TEST_F(UiPagesTest, OutputDialogRowsNeedTwoFeatureBits) {
  for (DWORD bits : {0x00u, 0x40u, 0x20u, 0x60u}) {
    SCOPED_TRACE(bits);
    featureBits_ = bits;
    Open(20, 532);
    const bool shown = bits == 0x60;
    for (DWORD id : {1532u, 1521u, 1531u}) EXPECT_EQ(IsWindowVisible(Control(id)) != 0, shown);
    for (WORD item : {342, 343})
      EXPECT_EQ(UiDocGetListState(page_, item) == kUiStateHidden, !shown);
    Close();
  }
}

// The Paper Output Size dialog shows the unit in effect: the unit pair's
// item is a pseudo item, which holds no value, so its radio rows leave the
// pair as the unit handler checked it when the dialog opened, when it
// became active and at every refresh.
TEST_F(UiPagesTest, PaperOutputSizeShowsTheUnitInEffect) {
  for (SHORT units : {0, 1}) {
    SCOPED_TRACE(units);
    Open(14, 508);
    param_->document.unitsFlag = units;
    Dispatch(WM_INITDIALOG, 0, 0);
    Activate();
    const UINT mm = units == 0 ? BST_CHECKED : BST_UNCHECKED;
    const UINT inch = units == 1 ? BST_CHECKED : BST_UNCHECKED;
    EXPECT_EQ(IsDlgButtonChecked(page_, 1757), mm);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1758), inch);
    Change({});  // a refresh
    EXPECT_EQ(IsDlgButtonChecked(page_, 1757), mm);
    EXPECT_EQ(IsDlgButtonChecked(page_, 1758), inch);
    Close();
  }
}

TEST(TrayOutputHint, StringOfPaperOrientationAndFeedSide) {
  struct Case {
    LONG paper, orientation, side;
    bool bit20;
    LONG string;
  };
  const Case cases[] = {
      {9, 1, 2, true, 749},  {9, 1, 2, false, 442}, {9, 1, 1, true, 748},  {13, 2, 2, false, 441},
      {8, 2, 1, false, 443}, {12, 2, 1, true, 750}, {8, 1, 2, false, 441}, {11, 1, 1, true, -3},
      {9, 3, 1, true, -3},   {9, 1, 3, true, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.paper << " " << c.orientation << " " << c.side);
    EXPECT_EQ(TrayOutputHintString(c.paper, c.orientation, c.side, c.bit20), c.string);
  }
}

TEST_F(UiPagesTest, OutputDialogHintFollowsThePaper) {
  for (DWORD bits : {0x20u, 0x00u}) {
    featureBits_ = bits;
    Open(20, 532);
    Change({{8, 9}, {7, 1}, {328, 2}});
    WCHAR expected[128] = {};
    LoadStringW(UiGetResourceModule(), bits != 0 ? 749 : 442, expected, 128);
    EXPECT_EQ(Text(1524), std::u16string(expected));
    Change({{8, 11}});
    EXPECT_EQ(Text(1524), u"");
    Close();
  }
}

// ------------------------------------------------------------ Graphics

TEST_F(UiPagesTest, GraphicsDefaultsNameThePrintQualityOnlyWhenItWasFixed) {
  struct Case {
    LONGLONG mode;
    size_t boxes;
  };
  for (const Case& c : {Case{1032, 1}, Case{1, 0}}) {
    SCOPED_TRACE(c.mode);
    Open(2, 505);
    Change({{14, 0x04B004B0}, {271, c.mode}});
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    UserAgent::instance().script_answers(std::vector<int>(c.boxes, IDOK));
    Command(1090, BN_CLICKED);
    EXPECT_EQ(UserAgent::instance().script_failure(), "");  // each box asked took its answer
    std::vector<std::u16string> named;
    for (const auto& box : UserAgent::instance().shown())
      if (box.text.find(u"Resolution") != std::u16string::npos) named.push_back(box.text);
    ASSERT_EQ(named.size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_NE(named[0].find(u"600 dpi"), std::u16string::npos) << "the default value";
    }
    EXPECT_EQ(Value(14), 0x02580258);
    Close();
  }
}

// ------------------------------------------------------------ Advanced

TEST_F(UiPagesTest, AdvancedScaleEditOnlyWithTheScaleLine) {
  struct Case {
    const char* what;
    LONG line;  // index in the list row's items
    LONGLONG scaleOn;
    bool visible, enabled;
  };
  const Case cases[] = {
      {"scale on", 4, 1, true, true},
      {"scale off", 4, 0, true, false},
      {"another line", 0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(UiSetDat{settings_.get(), device_.get()}, 1324, c.scaleOn);
    Open(4, 502);
    ASSERT_EQ(UiDocSetSelIndex(page_, RowOf(1032), c.line), 1);
    Change({{11, 100}});
    EXPECT_EQ(IsWindowVisible(Control(5373)) != 0, c.visible);
    EXPECT_EQ(IsWindowEnabled(Control(5373)) != 0, c.enabled);
    Close();
  }
}

TEST_F(UiPagesTest, AdvancedMonitorLineNeedsDeviceAndClient) {
  struct Case {
    LONGLONG device;
    DWORD client;
    LONG state;
  };
  for (const Case& c :
       {Case{1, 1, kUiStateNormal}, Case{0, 1, kUiStateHidden}, Case{1, 0, kUiStateHidden}}) {
    SCOPED_TRACE(testing::Message() << c.device << " " << c.client);
    Set(UiSetDat{settings_.get(), device_.get()}, 4616, c.device);
    monitor_ = c.client;
    Open(4, 502);
    EXPECT_EQ(UiDocGetListState(page_, 1321), c.state);
    Close();
  }
}

TEST_F(UiPagesTest, AdvancedValueBoxWidensForThePaperMismatch) {
  Open(4, 502);
  const UiCtrlRow* list = RowOf(1032);
  int at405 = -1;
  ASSERT_EQ(UiCtrlRowFindItem(list, 405, &at405), 1);
  for (const auto& [line, units] : {std::pair{at405, 273}, std::pair{0, 135}}) {
    ASSERT_EQ(UiDocSetSelIndex(page_, list, line), 1);
    Change({{11, 100}});
    RECT expected = {0, 0, units, 83};
    MapDialogRect(page_, &expected);
    RECT box{};
    GetWindowRect(Control(1061), &box);
    EXPECT_EQ(box.right - box.left, expected.right) << units;
    EXPECT_EQ(CurrentItem(1061), list->items[line].itemId);
  }
}

TEST_F(UiPagesTest, GraphicsLevelLabelNamesItsItemAndRange) {
  Open(2, 505);
  const std::u16string label = Text(5163);
  EXPECT_NE(label.find(u"Widest Thin Line"), std::u16string::npos)
      << platform::utf16_to_utf8(label);
  EXPECT_NE(label.find(u"(1 - 9)"), std::u16string::npos) << platform::utf16_to_utf8(label);
}

// A switch greys the fields it switches: while it is off they are shown but
// cannot be changed, and a person who switches it on can change them again
// once the page has refreshed (the monochrome model's rules: the thin-line
// emphasis for the widest thin line, the top and under margin and image
// offset boxes for their values, items the test adds back to the model).
TEST_F(UiExtraItemsTest, SwitchesGreyTheirFieldsWhileOff) {
  struct Case {
    const char* what;
    int slot, templateId;
    DWORD control;  // the switch: a list (line 0 off, 1 on), else a check box
    bool list;
    std::vector<DWORD> fields;
  };
  const Case cases[] = {
      {"thin-line emphasis", 2, 505, 5161, true, {5164}},
      {"top and under margins", 15, 519, 5168, false, {5170, 5175}},
      {"image offsets", 15, 519, 5179, false, {5183, 5188}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.slot, c.templateId);
    for (const bool on : {false, true, false}) {
      SCOPED_TRACE(on ? "on" : "off");
      if (c.list) {
        Choose(c.control, on ? 1 : 0);
      } else {
        Tick(c.control, on);
      }
      for (DWORD field : c.fields) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(IsWindowVisible(Control(field)));
        EXPECT_EQ(IsWindowEnabled(Control(field)) != FALSE, on);
      }
    }
    Close();
  }
}

TEST_F(UiPagesTest, AdvancedScaleOutsideItsLimitsKeepsTheFocus) {
  Set(UiSetDat{settings_.get(), device_.get()}, 1324, 1);
  Open(4, 502);
  ASSERT_EQ(UiDocSetSelIndex(page_, RowOf(1032), 4), 1);
  Change({{11, 100}});
  const UiCtrlRow* scale = RowOf(5373);
  LONG low = 0, high = 0;
  ASSERT_EQ(UiCtxGetRowLimits(&context_, scale, &low, &high), 1);
  // A stored value above the limits, typed again: the user is told and
  // stays in the edit; while the spin steps nothing is said.
  const LONGLONG outside = high + 500;
  const std::u16string typed = platform::utf8_to_utf16(std::to_string(outside));
  for (const bool stepping : {false, true}) {
    SCOPED_TRACE(stepping ? "spin stepping" : "typed");
    Set(param_->working, 11, outside);
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    SetWindowTextW(Control(5373), typed.c_str());
    SetFocus(Control(1032));
    UiEditKept* kept = UiCtEditGetKept(&context_, scale);
    ASSERT_NE(kept, nullptr);
    kept->spinStepping = stepping ? 1 : 0;
    const LONG_PTR answer = Command(5373, EN_KILLFOCUS);
    kept->spinStepping = 0;
    const auto boxes = UserAgent::instance().shown();
    ASSERT_EQ(boxes.size(), stepping ? 0u : 1u);
    if (stepping) continue;
    EXPECT_EQ(answer, 1);
    const std::u16string range =
        platform::utf8_to_utf16(std::to_string(low) + " and " + std::to_string(high));
    EXPECT_NE(boxes[0].text.find(u"Scale"), std::u16string::npos);
    EXPECT_NE(boxes[0].text.find(range), std::u16string::npos)
        << platform::utf16_to_utf8(boxes[0].text);
    EXPECT_EQ(GetFocus(), Control(5373));
  }
}

TEST_F(UiPagesTest, UserDetailsFieldsHideTheirTextByDeviceFlag) {
  struct Case {
    int control;
    DWORD fieldFlag;
    WORD deviceFlag;
  };
  const Case cases[] = {{5416, 0, 4663}, {5416, 1, 4662}, {5415, 0, 4661}, {5415, 1, 4660}};
  Open(4, 502);
  const UiSetDat working = param_->working;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.control << " " << c.fieldFlag);
    HWND dialog =
        create_dialog(nullptr,
                      platform::testing::dialog(
                          u"Details", {platform::testing::item(c.control, u"Edit", u"", 0)}),
                      nullptr, Quiet, 0, 0, false);
    ASSERT_NE(dialog, nullptr);
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(param_));
    const UiUserDetailsField field{c.fieldFlag};
    for (WORD flag = 4660; flag <= 4663; ++flag) Set(working, flag, 0);
    ASSERT_EQ(UserDetailsSetPasswordChar(dialog, &field, c.control), 1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, c.control, EM_GETPASSWORDCHAR, 0, 0), 0);
    Set(working, c.deviceFlag, 1);
    ASSERT_EQ(UserDetailsSetPasswordChar(dialog, &field, c.control), 1);
    EXPECT_EQ(SendDlgItemMessageW(dialog, c.control, EM_GETPASSWORDCHAR, 0, 0), u'*');
    DestroyWindow(dialog);
  }
}

// ------------------------------------------------------------ margins

TEST_F(UiExtraItemsTest, MarginIconsFollowTheSettings) {
  struct Case {
    const char* what;
    LONGLONG device, position;
    DWORD control;
    LONG icon;
  };
  const Case cases[] = {
      {"device off", 0, 3, 5198, 5208},  {"device off", 0, 1, 5197, 5209},
      {"at the edge", 1, 3, 5198, 5206}, {"at the edge", 1, 3, 5197, 5207},
      {"normal", 1, 1, 5198, 5204},      {"normal", 1, 2, 5197, 5205},
  };
  Open(15, 519);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(param_->working, 4616, c.device);
    Set(param_->working, 437, c.position);
    LONG icon = 0;
    EXPECT_EQ(MarginPositionIconChoice(&context_, 437, c.control, &icon), 0);
    EXPECT_EQ(icon, c.icon);
  }
  for (LONGLONG edge : {0, 1, 2, 3}) {
    Set(param_->working, 413, edge);
    LONG icon = 0;
    EXPECT_EQ(MarginPositionIconChoice(&context_, 413, 5196, &icon), 0);
    EXPECT_EQ(icon, 5210 + edge);
  }
  LONG icon = 0;
  EXPECT_EQ(MarginPositionIconChoice(&context_, 0, 5170, &icon), 1);
  Change({{413, 2}});
  EXPECT_NE(SendMessageW(Control(5196), STM_GETICON, 0, 0), 0);
}

TEST_F(UiExtraItemsTest, MarginLabelsNameTheEdgeAndTheUnit) {
  struct Case {
    LONGLONG unit, edge;
    const char16_t* unitText;
    const char16_t* horizontal;
    const char16_t* vertical;
  };
  const Case cases[] = {{0, 2, u"mm", u"Right offset", u"Top offset"},
                        {1, 1, u"inch", u"Left offset", u"Bottom offset"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    Set(UiSetDat{settings_.get(), device_.get()}, 4628, c.unit);
    Set(UiSetDat{settings_.get(), device_.get()}, 413, c.edge);
    Open(15, 519);
    UiComSetUnitsFlag(&param_->document, static_cast<int>(c.unit));
    Notify(PSN_SETACTIVE);
    EXPECT_NE(Text(5182).find(c.horizontal), std::u16string::npos)
        << platform::utf16_to_utf8(Text(5182));
    EXPECT_NE(Text(5187).find(c.vertical), std::u16string::npos);
    WCHAR unit[16] = {};
    LoadStringW(UiGetResourceModule(), c.unit == 1 ? 461 : 460, unit, 16);
    for (DWORD id : {5169u, 5174u, 5182u, 5187u})
      EXPECT_NE(Text(id).find(unit), std::u16string::npos) << platform::utf16_to_utf8(Text(id));
    // A value beyond the range, typed and left once the offsets are switched
    // on: the range message names the setting by its own display name,
    // whatever edge its label names.
    Tick(5179, true);
    for (const auto& [edit, name] :
         {std::pair{5183u, u"Horizontal Offset"}, std::pair{5188u, u"Vertical Offset"}}) {
      SCOPED_TRACE(edit);
      UserAgent::instance().reset();
      UserAgent::instance().set_echo(false);
      SetFocus(Control(edit));
      SetWindowTextW(Control(edit), u"99");
      Command(edit, EN_CHANGE);
      Command(edit, EN_KILLFOCUS);
      const auto boxes = UserAgent::instance().shown();
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text.rfind(name, 0), 0u) << platform::utf16_to_utf8(boxes[0].text);
    }
    Close();
  }
}

}  // namespace

namespace {

// A custom paper's extent is its slot's size less the paper's margins (5 mm
// a side for the sample model's custom papers), limited to its largest size.
TEST_F(UiPagesTest, ZoomOfACustomPaperUsesItsSlotLessItsMargins) {
  Open(0, 520);
  WORD widthItem = 0, lengthItem = 0, nameItem = 0;
  WCHAR builtIn[kDdmCustomNameChars] = {};
  const ULONGLONG paper = 262;
  ASSERT_EQ(
      DdmFindCustomPaperSlot(&paper, kItemTypeI16, &widthItem, &lengthItem, &nameItem, builtIn), 1);
  struct Case {
    const char* what;
    LONGLONG width, length;
    WORD target;
    int answer;
    LONG zoom;
  };
  const Case cases[] = {
      {"A4 slot to A5", 2100, 2970, 11, 1, 731},
      {"A4 slot to A3", 2100, 2970, 8, 1, 1463},
      {"a slot larger than the paper's largest size", 3000, 5000, 11, 1, 590},
      {"a slot narrower than its margins", 90, 2970, 11, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(param_->working, widthItem, c.width);
    Set(param_->working, lengthItem, c.length);
    LONG zoom = -1;
    EXPECT_EQ(ZoomForPapers(&context_, 262, c.target, &zoom), c.answer);
    EXPECT_EQ(zoom, c.zoom);
  }
}

// ------------------------------------------------------------ Secure print

class UiSecurePrintTest : public UiPagesTest {
 protected:
  // A text setting of the working pair.
  void SetText(WORD item, const char16_t* text) {
    ASSERT_EQ(
        ItemSetValue(item, param_->working.settings, param_->working.device, kItemTypeText,
                     static_cast<DWORD>((std::char_traits<char16_t>::length(text) + 1) * 2), &text),
        kItemOk);
  }
  std::u16string TextOf(WORD item) const {
    WORD type = 0;
    DWORD size = 0;
    ULONGLONG value = 0;
    if (ItemGetValue(item, param_->working.settings, param_->working.device, &type, &size,
                     &value) != kItemOk ||
        type != kItemTypeText)
      return u"?";
    const WCHAR* text = nullptr;
    std::memcpy(&text, &value, sizeof text);
    return text != nullptr ? text : u"?";
  }
  // A text item kept in the settings core's coded form, decoded; "?" when
  // it does not decode.
  std::u16string Decoded(WORD item) const {
    const std::u16string coded = TextOf(item);
    WCHAR* plain = nullptr;
    if (LibCodeStoredString(0, coded.c_str(), &plain) != 1 || plain == nullptr) return u"?";
    const std::u16string text = plain;
    PSMEM_FREE(plain);
    return text;
  }
  void OpenSecure(LONGLONG model, LONGLONG mode = 1) {
    Set(UiSetDat{settings_.get(), device_.get()}, 4625, model);
    Set(UiSetDat{settings_.get(), device_.get()}, 334, mode);
    Open(22, 533);
  }
  // Types into an edit and leaves it.
  LONG_PTR TypeAndLeave(DWORD control, const char16_t* text) {
    SetFocus(Control(control));
    SetWindowTextW(Control(control), text);
    Command(control, EN_CHANGE);
    return Command(control, EN_KILLFOCUS);
  }
  std::vector<std::u16string> Boxes() const {
    std::vector<std::u16string> texts;
    for (const auto& box : UserAgent::instance().shown()) texts.push_back(box.text);
    return texts;
  }
};

// The number identification takes up to seven digits on either model; a
// text that is no number is refused without a message and the field shows
// the setting again.
TEST_F(UiSecurePrintTest, NumberIdentificationTakesSevenDigits) {
  struct Case {
    LONGLONG model;
    const char16_t* typed;
    const char16_t* stored;  // item 435 after the field is left
    bool refused;
  };
  const Case cases[] = {
      {2823, u"9999999", u"9999999", false}, {2823, u"42", u"42", false},
      {2823, u"12a", u"42", true},           {2823, u"", u"", false},
      {2817, u"42", u"42", false},           {2817, u"4x2", u"42", true},
  };
  LONGLONG open = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << platform::utf16_to_utf8(c.typed));
    if (c.model != open) {
      Close();
      OpenSecure(c.model);
      EXPECT_EQ(SendMessageW(Control(1557), EM_GETLIMITTEXT, 0, 0), 7);
      open = c.model;
    }
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    EXPECT_EQ(TypeAndLeave(1557, c.typed), c.refused ? 1 : 0);
    EXPECT_EQ(TextOf(435), c.stored);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Text(1557), c.stored);
  }
}

TEST_F(UiSecurePrintTest, TextIdentificationRefusesBlanksAndQuotes) {
  OpenSecure(2817);
  struct Case {
    const char16_t* typed;
    bool refused;
  };
  const Case cases[] = {
      {u"user-7", false}, {u"two words", true}, {u"say\"hi\"", true}, {u"", false}};
  SetText(461, u"kept");
  Activate();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.typed));
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    const std::u16string before = TextOf(461);
    EXPECT_EQ(TypeAndLeave(1791, c.typed), c.refused ? 1 : 0);
    if (c.refused) {
      // Nothing stored, the message names the limit, and then the field
      // shows the setting again and has the focus.
      EXPECT_EQ(TextOf(461), before);
      ASSERT_EQ(Boxes().size(), 1u);
      EXPECT_NE(Boxes()[0].find(u"24 characters, without blanks or double quotes"),
                std::u16string::npos);
      EXPECT_EQ(Text(1791), before);
      EXPECT_EQ(GetFocus(), Control(1791));
    } else {
      EXPECT_EQ(TextOf(461), c.typed);
      EXPECT_TRUE(Boxes().empty());
    }
  }
  // A refused text keeps the dialog open when OK asks the rows.
  SetWindowTextW(Control(1791), u"a b");
  Command(1791, EN_CHANGE);
  EXPECT_EQ(Dispatch(UIM_QUERY, 0, 0), 1);
}

TEST_F(UiSecurePrintTest, ResetWithoutIdentificationTurnsTheModeOff) {
  struct Case {
    LONGLONG model;
    DWORD control;
    const char16_t* typed;
    LONGLONG mode;
  };
  const Case cases[] = {
      {2817, 1791, u"", 0}, {2817, 1791, u"user", 1}, {2823, 1557, u"", 0}, {2823, 1557, u"7", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << platform::utf16_to_utf8(c.typed));
    OpenSecure(c.model);
    SetWindowTextW(Control(c.control), c.typed);
    Notify(PSN_RESET);
    EXPECT_EQ(Value(334), c.mode);
    const auto boxes = Boxes();
    if (c.mode == 0) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].rfind(u"These settings were changed to suit the printer:", 0), 0u);
      EXPECT_NE(boxes[0].find(u"Secure Print: Off"), std::u16string::npos);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
    Close();
  }
}

TEST_F(UiSecurePrintTest, PasscodeItemFollowsTheCodedFeature) {
  struct Case {
    DWORD bits;
    WORD item;
  };
  for (const Case& c : {Case{0, 476}, Case{0x200000, 483}}) {
    SCOPED_TRACE(c.bits);
    featureBits_ = c.bits;
    OpenSecure(2817);
    SetText(476, u"");
    SetText(483, u"");
    EXPECT_EQ(CurrentItem(1558), c.item);
    EXPECT_EQ(SendMessageW(Control(1558), EM_GETLIMITTEXT, 0, 0), 12);
    // The pass code is typed into a password edit.
    EXPECT_NE(GetWindowLongW(Control(1558), GWL_STYLE) & ES_PASSWORD, 0);
    SetFocus(Control(1558));
    SetWindowTextW(Control(1558), u"123456");
    Command(1558, EN_CHANGE);
    Command(1558, EN_KILLFOCUS);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    if (c.item == 476) {
      EXPECT_EQ(TextOf(476), u"123456");
      EXPECT_EQ(TextOf(483), u"");
    } else {
      // Only the coded copy holds it, and it decodes to what was typed.
      EXPECT_EQ(TextOf(476), u"");
      EXPECT_NE(TextOf(483), u"123456");
      EXPECT_EQ(Decoded(483), u"123456");
    }
    // Nothing told the pass code.
    for (const auto& text : Boxes()) EXPECT_EQ(text.find(u"123456"), std::u16string::npos);
    Close();
  }
}

TEST_F(UiSecurePrintTest, DeviceFieldsFollowTheMode) {
  struct Case {
    LONGLONG mode;
    bool longShown, shortShown;
  };
  const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, false}, {3, false, false}};
  OpenSecure(2817);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Change({{334, c.mode}});
    EXPECT_EQ(IsWindowVisible(Control(1549)) != FALSE, c.longShown);
    EXPECT_EQ(IsWindowVisible(Control(1545)) != FALSE, c.longShown);
    EXPECT_EQ(IsWindowVisible(Control(1550)) != FALSE, c.shortShown);
    EXPECT_EQ(IsWindowVisible(Control(1546)) != FALSE, c.shortShown);
  }
}

TEST_F(UiSecurePrintTest, HeadingNamesTheModeItsFeatureAllows) {
  struct Case {
    LONGLONG mode;
    DWORD bits;
    UINT heading;  // 0: the template's empty text stays
  };
  const Case cases[] = {{1, 128, 479}, {2, 256, 480}, {3, 0x8000, 4724}, {1, 0, 0}, {2, 128, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.bits);
    featureBits_ = c.bits;
    OpenSecure(2817, c.mode);
    WCHAR expected[256] = {};
    if (c.heading != 0) LoadStringW(UiGetResourceModule(), c.heading, expected, 256);
    EXPECT_EQ(Text(1544), std::u16string(expected));
    Close();
  }
}

TEST_F(UiSecurePrintTest, BasicPageOpensTheDialogAndThePassCodeStaysHidden) {
  using platform::AgentStep;
  struct Case {
    const char* what;
    std::vector<AgentStep> steps;
    LONGLONG mode;
    std::u16string id, passcode;
  };
  const Case cases[] = {
      {"OK",
       {AgentStep::type(1791, u"alice"), AgentStep::type(1558, u"4711"), AgentStep::click(1092)},
       1,
       u"alice",
       u"4711"},
      {"Cancel without an identification", {AgentStep::click(1091)}, 0, u"", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(UiSetDat{settings_.get(), device_.get()}, 4625, 2817);
    Open(0, 520);
    Change({{334, 1}});
    UserAgent::instance().script_dialog({533, u"", c.steps});
    Command(5354, BN_CLICKED);
    const auto dialogs = UserAgent::instance().shown_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].template_id, 533);
    EXPECT_TRUE(dialogs[0].errors.empty());
    // The pass code field never shows what was typed.
    const platform::ShownControl* field = dialogs[0].control(1558);
    ASSERT_NE(field, nullptr);
    EXPECT_NE(field->style & ES_PASSWORD, 0u);
    if (!c.passcode.empty()) {
      EXPECT_EQ(field->text.find(c.passcode), std::u16string::npos);
    }
    EXPECT_EQ(Value(334), c.mode);
    EXPECT_EQ(TextOf(461), c.id);
    EXPECT_EQ(TextOf(476), c.passcode);
    const auto boxes = Boxes();
    for (const auto& text : boxes) EXPECT_EQ(text.find(u"4711"), std::u16string::npos);
    // Secure printing turned off is told once.
    EXPECT_EQ(boxes.size(), c.mode == 0 ? 1u : 0u);
    Close();
  }
}

TEST_F(UiSecurePrintTest, HoldTextLimitFollowsModeAndFeature) {
  struct Case {
    LONGLONG mode;
    DWORD bits;
    LRESULT limit;
  };
  const Case cases[] = {{3, 0, 24}, {1, 2, 24}, {1, 0, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.bits);
    featureBits_ = c.bits;
    OpenSecure(2817, c.mode);
    EXPECT_EQ(SendMessageW(Control(1552), EM_GETLIMITTEXT, 0, 0), c.limit);
    Close();
  }
}

// ------------------------------------------------------------------ Stamp

TEST_F(UiPagesTest, StampHidesTheControlsTheModelLacks) {
  struct Case {
    LONGLONG model;
    bool note, extras;
  };
  const Case cases[] = {{2824, false, true}, {2826, false, true}, {2817, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    Set(UiSetDat{settings_.get(), device_.get()}, 4625, c.model);
    Open(3, 869);
    EXPECT_EQ(IsWindowVisible(Control(5326)) != FALSE, c.note);
    EXPECT_EQ(IsWindowEnabled(Control(5326)) != FALSE, c.note);
    EXPECT_EQ(IsWindowVisible(Control(5376)) != FALSE, c.extras);
    EXPECT_EQ(IsWindowVisible(Control(5377)) != FALSE, c.extras);
    Close();
  }
}

TEST_F(UiPagesTest, StampNumbersTakeTwoCharacters) {
  Open(3, 869);
  for (DWORD control : {5342u, 5369u}) {
    SCOPED_TRACE(control);
    EXPECT_EQ(SendMessageW(Control(control), EM_GETLIMITTEXT, 0, 0), 2);
  }
}

// ---------------------------------------------------------- Header/Footer

class UiHeaderFooterTest : public UiSecurePrintTest {
 protected:
  HANDLE Printer() const { return param_->document.printer; }
  DddInstance* Data() const { return UiDataGetDdd(page_); }
  // The settings' entry as the store would hold it.
  StampEntry FromSettings() {
    StampEntry entry{};
    EXPECT_EQ(UiDspStpStampFromSettings(page_, Data(), param_->working.settings,
                                        param_->working.device, &entry),
              1);
    return entry;
  }
  void Store(const char16_t* name, const char16_t* text) {
    StampEntry entry = FromSettings();
    std::u16string(name).copy(entry.name, 32);
    entry.name[std::char_traits<char16_t>::length(name)] = 0;
    std::u16string(text).copy(entry.text, 64);
    entry.text[std::char_traits<char16_t>::length(text)] = 0;
    ASSERT_EQ(StampRegAddStamp(Printer(), &entry, Data()), kStampOk);
  }
  // Empties the printer's store of entries.
  void ClearStore() {
    HKEY key = nullptr;
    if (StampRegOpenKey(&key, Printer(), instance_) != kStampOk) return;
    for (;;) {
      WCHAR name[kStampNameChars] = {};
      DWORD chars = kStampNameChars;
      if (RegEnumValueW(key, 0, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      if (RegDeleteValueW(key, name) != ERROR_SUCCESS) break;
    }
    RegCloseKey(key);
  }
  std::u16string StoredText(const char16_t* name) {
    StampEntry entry{};
    if (StampRegReadStamp(Printer(), name, &entry, FALSE, Data()) != kStampOk) return u"?";
    return entry.text;
  }
};

TEST_F(UiHeaderFooterTest, ReconcilesTheSettingsEntryWithTheStore) {
  enum class Held { kEqual, kMissing, kFull, kDifferent };
  struct Case {
    const char* what;
    Held store;
    int answer;  // to the question
    int result;
    int message;
    std::u16string settingsName, settingsText, storedText;
  };
  const Case cases[] = {
      {"stored and equal", Held::kEqual, 0, 1, 0, u"Mine", u"Draft", u"Draft"},
      {"missing with room", Held::kMissing, 0, 1, 430, u"Mine", u"Draft", u"Draft"},
      {"missing, 32 stored", Held::kFull, 0, 1, 431, u"", u"", u"?"},
      {"different, OK", Held::kDifferent, IDOK, 1, 429, u"Mine", u"Draft", u"Draft"},
      {"different, Cancel", Held::kDifferent, IDCANCEL, 1, 429, u"Mine", u"Other", u"Other"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(17, 524);
    // The per-user store is kept under the printer's own identity.
    const BYTE id[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(UsrRegWritePrnId(Printer(), id), 1);
    SetText(297, u"Mine");
    SetText(299, u"Draft");
    if (c.store == Held::kEqual) Store(u"Mine", u"Draft");
    if (c.store == Held::kDifferent) Store(u"Mine", u"Other");
    if (c.store == Held::kFull) {
      DWORD count = 0;
      ASSERT_EQ(StampRegCount(Printer(), &count, Data()), kStampOk);
      for (DWORD n = count; n < kStampMaxStored; ++n) {
        const std::u16string name = u"Entry " + platform::utf8_to_utf16(std::to_string(n));
        Store(name.c_str(), u"x");
      }
    }
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    if (c.answer != 0) UserAgent::instance().script_answers({c.answer});
    EXPECT_EQ(UiDspStpReconcileStamp(page_), c.result);
    const auto boxes = UserAgent::instance().shown();
    if (c.message == 0) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      WCHAR expected[256] = {};
      LoadStringW(UiGetResourceModule(), static_cast<UINT>(c.message), expected, 256);
      EXPECT_EQ(boxes[0].text, std::u16string(expected));
    }
    EXPECT_EQ(TextOf(297), c.settingsName);
    EXPECT_EQ(TextOf(299), c.settingsText);
    EXPECT_EQ(StoredText(u"Mine"), c.storedText);
    // Once reconciled, the next opening asks nothing.
    if (c.result == 1 && c.settingsName == u"Mine") {
      UserAgent::instance().reset();
      UserAgent::instance().set_echo(false);
      EXPECT_EQ(UiDspStpReconcileStamp(page_), 1);
      EXPECT_TRUE(UserAgent::instance().shown().empty());
    }
    // The store belongs to the printer: clear it for the next case.
    ClearStore();
    Close();
  }
}

TEST_F(UiHeaderFooterTest, ComposedLineFollowsTheFlags) {
  WCHAR user[256] = {};
  ASSERT_EQ(LibGetJobUserName(256, user, 256), 1);
  struct Case {
    const char* what;
    LONGLONG text, user, source;
    std::u16string line;
  };
  const Case cases[] = {
      {"all flags off", 0, 0, 0, u""},
      {"text only", 1, 0, 0, u"Draft"},
      {"job user name", 0, 1, 0, user},
      {"text and the job user name", 1, 1, 0, u"Draft " + std::u16string(user)},
  };
  Open(17, 524);
  SetText(299, u"Draft");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(param_->working, 4615, c.source);
    Change({{1299, c.text}, {1304, c.user}, {1300, 0}, {1301, 0}});
    EXPECT_EQ(Text(1551), c.line);
  }
  // The line is a composed text: the date switch adds "(yy/mm/dd)".
  Change({{1299, 0}, {1304, 0}, {1300, 1}});
  EXPECT_EQ(Text(1551).size(), 10u);
  EXPECT_EQ(Text(1551).front(), u'(');
}

// ----------------------------------------------------------- Second colour

TEST_F(UiPagesTest, ColourLevelBarFollowsTheLevelChoice) {
  Open(16, 529);
  for (LONGLONG choice : {1, 0, 1}) {
    SCOPED_TRACE(choice);
    Change({{442, choice}});
    EXPECT_EQ(CurrentItem(5350), choice == 1 ? 444 : 443);
  }
}

TEST_F(UiPagesTest, ColourNotChosenBecomesTheButtonFace) {
  const auto face = static_cast<LONGLONG>(GetSysColor(COLOR_BTNFACE));
  Set(UiSetDat{settings_.get(), device_.get()}, 445, 0xFFFFFFFF);
  Set(UiSetDat{settings_.get(), device_.get()}, 446, 0x0000FF);
  Set(UiSetDat{settings_.get(), device_.get()}, 1330, 1);
  Open(16, 529);
  EXPECT_EQ(Value(445), face);
  // A chosen colour stays, whether its slot is on or off.
  EXPECT_EQ(Value(446), 0x0000FF);
  EXPECT_EQ(UiDspPboSwitchItemOf(5244), 1330);
  EXPECT_EQ(UiDspPboSwitchItemOf(5265), 1337);
  EXPECT_EQ(UiDspPboSwitchItemOf(5245), 0);
  EXPECT_EQ(UiDspPboSwitchItemOf(5243), 0);
}

TEST_F(UiPagesTest, ColourDialogSetsTheSlotOnlyOnOk) {
  struct Case {
    const char* what;
    bool ok;
    LONGLONG stored;
  };
  const Case cases[] = {{"cancelled", false, 0x00FF00}, {"chosen", true, 0x123456}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(UiSetDat{settings_.get(), device_.get()}, 447, 0x00FF00);
    Open(16, 529);
    platform::ChooserAgent::instance().script(
        c.ok ? platform::ChooserAnswer::color_of(0x123456)
             : platform::ChooserAnswer::cancel(platform::ChooserKind::kColor));
    EXPECT_EQ(Command(5251, BN_CLICKED), 1);
    EXPECT_EQ(Value(447), c.stored);
    const auto shown = platform::ChooserAgent::instance().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].initial_color, 0x00FF00u);
    // The custom colours: the current colour, then white.
    ASSERT_EQ(shown[0].custom_colors.size(), 16u);
    EXPECT_EQ(shown[0].custom_colors[0], 0x00FF00u);
    EXPECT_EQ(shown[0].custom_colors[15], 0xFFFFFFu);
    Close();
  }
}

TEST_F(UiPagesTest, ColourSwatchShowsItsColourOnlyWhenOn) {
  const COLORREF face = static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE));
  struct Case {
    LONGLONG on;
    DWORD editable;
    COLORREF shown;
  };
  const Case cases[] = {{1, 1, 0x0000FF}, {0, 1, face}, {1, 0, face}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "on " << c.on << " editable " << c.editable);
    Set(UiSetDat{settings_.get(), device_.get()}, 446, 0x0000FF);
    Set(UiSetDat{settings_.get(), device_.get()}, 1331, c.on);
    Open(16, 529, c.editable);
    HDC dc = GetDC(Control(5247));
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetPixel(dc, 4, 4), c.shown);
    ReleaseDC(Control(5247), dc);
    // A display draws the owner-drawn swatch through WM_DRAWITEM into its
    // own device context: the same colour.
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all = {0, 0, 20, 10};
    DRAWITEMSTRUCT draw{};
    draw.CtlType = ODT_STATIC;
    draw.CtlID = 5247;
    draw.itemAction = ODA_DRAWENTIRE;
    draw.hwndItem = Control(5247);
    draw.hDC = memory;
    draw.rcItem = all;
    Dispatch(WM_DRAWITEM, 5247, reinterpret_cast<LPARAM>(&draw));
    EXPECT_EQ(GetPixel(memory, 4, 4), c.shown);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    Close();
  }
}

}  // namespace

// ------------------------------------------------- the sample models' items

namespace {

// Every value a sample model lists for a setting item has the type the item
// is stored with, or the type it is handed out as: a value of another type
// could never be set, and a default of another type stops the defaults.
TEST(UiPagesModel, SampleModelValuesHaveTheirItemsTypes) {
  for (const char* model : {"KRTM35.DDD", "KRTC55F.DDD", "KRTF30.DDD"}) {
    SCOPED_TRACE(model);
    const std::string path = std::string(KRT_MODEL_DIR) + "/" + model;
    DddInstance* instance = CdddOpenPath(platform::utf8_to_utf16(path).c_str());
    ASSERT_NE(instance, nullptr);
    std::unique_ptr<unsigned char[]> settings(new unsigned char[kSettingsBufferSize]());
    std::unique_ptr<unsigned char[]> device(new unsigned char[kDeviceSettingsBlockSize]());
    WORD failed = 0;
    EXPECT_EQ(DdmBuildDefaults(instance, settings.get(), device.get(), u"KRT", &failed), 1)
        << "item " << failed;
    int values = 0;
    for (const SettingItemRange* range = kSettingItemRanges; range->items != nullptr; ++range) {
      for (const SettingItemDef* row = range->items; row->id != 0; ++row) {
        WORD kind = 0, error = 0;
        DWORD count = 0;
        const WCHAR* name = nullptr;
        DddRecord* record = nullptr;
        if (!CdddGetItemInfo(instance, row->id, &kind, &count, &name, &record, &error)) continue;
        CdddFreeRecord(record);
        for (DWORD n = 1; n <= count; ++n) {
          DddEntryCopy* entry = nullptr;
          ASSERT_EQ(CdddGetItemEntry(instance, row->id, static_cast<WORD>(n), &entry, &error), 1)
              << "item " << row->id << " value " << n;
          WORD type = 0;
          const void* value = nullptr;
          CdddGetEntryFields(entry, &value, nullptr, &type, nullptr);
          // A text item's range (kind 6) carries its fewest and most ANSI
          // bytes as numbers in its first two values.
          const bool lengthLimit = row->type == kItemTypeText && kind == kItemListNamedRange &&
                                   n <= 2 && type != kItemTypeText && type != kItemTypeStruct;
          if (type != 0) {
            EXPECT_TRUE(type == row->type || lengthLimit ||
                        (row->presentedType != 0 && type == row->presentedType))
                << "item " << row->id << " value " << n << ": type " << type << ", stored as "
                << row->type;
            ++values;
          }
          CdddFreeRecord(entry);
        }
      }
    }
    EXPECT_GT(values, 0);
    CdddClose(instance);
  }
}

// The monochrome model's header keeps pass codes coded: the dialog opened
// from the Basic page stores the typed pass code only in its coded form.
TEST_F(UiSecurePrintTest, MonochromeModelKeepsThePassCodeCoded) {
  using platform::AgentStep;
  featureBits_ = DAccessGetHeaderInt(instance_->model, 26, 4, 0);
  ASSERT_NE(featureBits_ & 0x200000, 0u);
  ASSERT_EQ(Get(UiSetDat{settings_.get(), device_.get()}, 4625), 2817);
  Open(0, 520);
  Change({{334, 1}});
  UserAgent::instance().script_dialog(
      {533,
       u"",
       {AgentStep::type(1791, u"alice"), AgentStep::type(1558, u"4711"), AgentStep::click(1092)}});
  Command(5354, BN_CLICKED);
  const auto dialogs = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(dialogs[0].errors.empty());
  EXPECT_EQ(Value(334), 1);
  EXPECT_EQ(TextOf(461), u"alice");
  EXPECT_EQ(TextOf(476), u"");
  EXPECT_NE(TextOf(483), u"4711");
  EXPECT_EQ(Decoded(483), u"4711");
  for (const auto& text : Boxes()) EXPECT_EQ(text.find(u"4711"), std::u16string::npos);
}

// ------------------------------------------------------ the colour model

// The pages over a printer of the colour sample model, whose header shows
// the Stamp and Header/Footer pages beside its second-colour page.
class UiColourModelTest : public UiHeaderFooterTest {
 protected:
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    InstallSample("KRTC55F.DDD", "KRTC55CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
    featureBits_ = DAccessGetHeaderInt(instance_->model, 26, 4, 0);
  }
  std::vector<std::u16string> Lines(DWORD id) const {
    std::vector<std::u16string> lines;
    const auto count = SendMessageW(Control(id), CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR line[256] = {};
      SendMessageW(Control(id), CB_GETLBTEXT, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(line));
      lines.emplace_back(line);
    }
    return lines;
  }
  LRESULT Selected(DWORD id) const { return SendMessageW(Control(id), CB_GETCURSEL, 0, 0); }
  LONG_PTR Scroll(DWORD id, WORD code) {
    UiCtxSetChangedItems(&context_, nullptr);
    const UiMsgPage info{slot_, kUiPageProperty};
    UiMsgRows rows{&context_, table_->rows, table_->rowCount};
    const LONG_PTR answer = UiMsgOnControl(page_, WM_HSCROLL, MAKEWPARAM(code, 0),
                                           reinterpret_cast<LPARAM>(Control(id)), &info, &rows);
    FollowRecheck();
    return answer;
  }
  // The names of the sheet's list of item 298.
  std::vector<std::u16string> EntryNames() const {
    std::vector<std::u16string> names;
    const ItemValueList* list = UiDocFindValueList(page_, 298);
    for (LONG i = 0; list != nullptr && i < list->count; ++i)
      names.emplace_back(list->entries[i].name != nullptr ? list->entries[i].name : u"?");
    return names;
  }
};

TEST_F(UiColourModelTest, HeaderShowsTheStampAndHeaderFooterPages) {
  EXPECT_EQ(featureBits_ & 0xC00000, 0xC00000u);
  EXPECT_EQ(Get(UiSetDat{settings_.get(), device_.get()}, 4625), 2823);
  // The model's defaults: stamps off, no header/footer part printed, no
  // document colour chosen yet.
  struct Default {
    WORD item;
    LONGLONG value;
  };
  const Default defaults[] = {{454, 0},          {455, 2},          {457, 1},  {460, 1},
                              {481, 1},          {1299, 0},         {1304, 0}, {303, 771},
                              {404, 3},          {442, 0},          {443, 50}, {444, 50},
                              {445, 0xFFFFFFFF}, {452, 0xFFFFFFFF}, {1330, 0}, {1337, 0}};
  for (const Default& d : defaults)
    EXPECT_EQ(Get(UiSetDat{settings_.get(), device_.get()}, d.item), d.value) << d.item;
}

// Model code 2823's job header names one stamp: the page sets it, and the
// second stamp's controls are not offered.
TEST_F(UiColourModelTest, StampPageSetsTheOneStampTheJobNames) {
  Open(3, 869);
  // Model code 2823 has the second stamp's extra controls, not the note.
  EXPECT_TRUE(IsWindowVisible(Control(5326)));
  EXPECT_FALSE(IsWindowVisible(Control(5376)));
  EXPECT_FALSE(IsWindowVisible(Control(5377)));
  EXPECT_EQ(Lines(5328), (std::vector<std::u16string>{u"Off", u"On"}));
  EXPECT_EQ(Lines(5330), (std::vector<std::u16string>{u"Gray", u"Red", u"Black"}));
  EXPECT_EQ(Lines(5353).size(), 4u);
  EXPECT_EQ(Lines(5441), (std::vector<std::u16string>{u"Period", u"Hyphen", u"Slash", u"Comma"}));
  EXPECT_EQ(Selected(5328), 0);
  EXPECT_EQ(Selected(5330), 2);
  Choose(5328, 1);
  EXPECT_EQ(Value(454), 1);
  Choose(5330, 1);
  EXPECT_EQ(Value(455), 1);
  Choose(5353, 3);
  EXPECT_EQ(Value(460), 4);
  Choose(5441, 2);
  EXPECT_EQ(Value(481), 3);
  EXPECT_EQ(SendMessageW(Control(5342), EM_GETLIMITTEXT, 0, 0), 2);
  TypeAndLeave(5342, u"42");
  EXPECT_EQ(Value(457), 42);
  EXPECT_EQ(Text(5342), u"42");
  // A number outside the model's range of 1 to 99 is refused with a
  // message, and the stored number is shown again.
  UserAgent::instance().reset();
  UserAgent::instance().set_echo(false);
  TypeAndLeave(5342, u"0");
  EXPECT_EQ(Value(457), 42);
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Text(5342), u"42");
  EXPECT_EQ(SendMessageW(Control(5332), EM_GETLIMITTEXT, 0, 0), 12);
  Tick(5331, true);
  EXPECT_EQ(Value(1339), 1);
  TypeAndLeave(5332, u"Approved");
  EXPECT_EQ(TextOf(456), u"Approved");
  // The second stamp: its switch, number, colour, label switch, label, date
  // and delimiter.
  for (DWORD control : {5362u, 5369u, 5364u, 5365u, 5367u, 5372u, 5443u}) {
    SCOPED_TRACE(control);
    EXPECT_FALSE(IsWindowVisible(Control(control)));
  }
}

// The colour model with the second stamp's items (467 to 471, 482 and the
// label flag 1344), which its own job header does not name: the Stamp
// page's second-stamp rows are bound to them.
class UiTwoStampModelTest : public UiColourModelTest {
 protected:
  void SetUp() override {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    const std::string model = ModelSource("krt_c55f.src") + R"(
item 467 "Stamp 2" type=2 default=1
  value "Off" byte:0
  value "On" byte:1

item 468 "Number" type=6 default=3
  value "Minimum" u16:1
  value "Maximum" u16:99
  value "Default" u16:2

item 469 "Color" type=2 default=3
  value "Gray" byte:0
  value "Red" byte:1
  value "Black" byte:2

item 1344 "Print a Label" type=2 default=2
  value "On" flag:1
  value "Off" flag:0

item 470 "Label" type=6 default=3
  value "Minimum" text:""
  value "Maximum" text:""
  value "Default" text:""

item 471 "Date" type=2 default=1
  value "None" byte:1
  value "Year Month Day" byte:2
  value "Month Day Year" byte:3
  value "Day Month Year" byte:4

item 482 "Delimiter" type=2 default=1
  value "Period" byte:1
  value "Hyphen" byte:2
  value "Slash" byte:3
  value "Comma" byte:4
)";
    ASSERT_TRUE(models_.Compile(model, "KRTC55F.DDD", ModelSource("krt_common.src"),
                                "KRTC55CM.DDD"));
    Install(models_.path().string(), "KRTC55F.DDD", "KRTC55CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
    featureBits_ = DAccessGetHeaderInt(instance_->model, 26, 4, 0);
  }
  cddd_test::Folder models_;
};

// Each stamp's rows set their own items: the switch, number, colour, label
// switch, label, date and delimiter.
TEST_F(UiTwoStampModelTest, StampPageBindsEachStampToItsOwnItems) {
  struct Group {
    DWORD on, number, colour, labelSwitch, label, date, delimiter;
    WORD onItem, numberItem, colourItem, labelFlag, labelItem, dateItem, delimiterItem;
  };
  const Group groups[] = {
      {5328, 5342, 5330, 5331, 5332, 5353, 5441, 454, 457, 455, 1339, 456, 460, 481},
      {5362, 5369, 5364, 5365, 5367, 5372, 5443, 467, 468, 469, 1344, 470, 471, 482}};
  Open(3, 869);
  for (const Group& g : groups) {
    SCOPED_TRACE(g.on);
    ASSERT_TRUE(IsWindowVisible(Control(g.on)));
    EXPECT_EQ(Lines(g.on), (std::vector<std::u16string>{u"Off", u"On"}));
    EXPECT_EQ(Lines(g.colour), (std::vector<std::u16string>{u"Gray", u"Red", u"Black"}));
    EXPECT_EQ(Lines(g.date).size(), 4u);
    EXPECT_EQ(Lines(g.delimiter),
              (std::vector<std::u16string>{u"Period", u"Hyphen", u"Slash", u"Comma"}));
    EXPECT_EQ(Selected(g.on), 0);
    EXPECT_EQ(Selected(g.colour), 2);
    Choose(g.on, 1);
    EXPECT_EQ(Value(g.onItem), 1);
    Choose(g.colour, 1);
    EXPECT_EQ(Value(g.colourItem), 1);
    Choose(g.date, 3);
    EXPECT_EQ(Value(g.dateItem), 4);
    Choose(g.delimiter, 2);
    EXPECT_EQ(Value(g.delimiterItem), 3);
    EXPECT_EQ(SendMessageW(Control(g.number), EM_GETLIMITTEXT, 0, 0), 2);
    TypeAndLeave(g.number, u"42");
    EXPECT_EQ(Value(g.numberItem), 42);
    EXPECT_EQ(Text(g.number), u"42");
    // A number outside the range of 1 to 99 is refused with a message, and
    // the stored number is shown again.
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    TypeAndLeave(g.number, u"0");
    EXPECT_EQ(Value(g.numberItem), 42);
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Text(g.number), u"42");
    EXPECT_EQ(SendMessageW(Control(g.label), EM_GETLIMITTEXT, 0, 0), 12);
    Tick(g.labelSwitch, true);
    EXPECT_EQ(Value(g.labelFlag), 1);
    TypeAndLeave(g.label, g.on == 5328 ? u"Approved" : u"Copy");
    EXPECT_EQ(TextOf(g.labelItem), g.on == 5328 ? u"Approved" : u"Copy");
  }
  // The groups are bound to their own items: stamp 1 kept its label.
  EXPECT_EQ(TextOf(456), u"Approved");
}

TEST_F(UiColourModelTest, HeaderFooterPageComposesTheLine) {
  WCHAR user[256] = {};
  ASSERT_EQ(LibGetJobUserName(256, user, 256), 1);
  Open(17, 524);
  EXPECT_EQ(Lines(1764), (std::vector<std::u16string>{u"Top Left", u"Top Right", u"Bottom Left",
                                                      u"Bottom Right"}));
  EXPECT_EQ(Selected(1764), 3);
  EXPECT_EQ(Lines(5216).size(), 7u);
  EXPECT_EQ(Selected(5216), 3);
  EXPECT_EQ(Text(1551), u"");
  Choose(1764, 1);
  EXPECT_EQ(Value(303), 769);
  Choose(5216, 5);
  EXPECT_EQ(Value(404), 5);
  Tick(1547, true);
  EXPECT_EQ(SendMessageW(Control(1548), EM_GETLIMITTEXT, 0, 0), 64);
  TypeAndLeave(1548, u"Draft");
  EXPECT_EQ(TextOf(299), u"Draft");
  EXPECT_EQ(Text(1551), u"Draft");
  // The model has no user identification setting: the job user is named.
  Tick(5217, true);
  EXPECT_EQ(Value(1304), 1);
  EXPECT_EQ(Text(1551), u"Draft " + std::u16string(user));
  Tick(5217, false);
  Tick(1549, true);
  // The date follows the text as "(yy/mm/dd)".
  EXPECT_EQ(Text(1551).rfind(u"Draft(", 0), 0u) << platform::utf16_to_utf8(Text(1551));
  EXPECT_EQ(Text(1551).size(), 15u);
  Tick(1547, false);
  Tick(1549, false);
  EXPECT_EQ(Text(1551), u"");
}

// The page opened through its own procedure, as the sheet opens it: the
// entry of the settings differs from the stored one, and Cancel takes the
// stored one before the line is composed.
TEST_F(UiColourModelTest, HeaderFooterPageReconcilesWhenItOpens) {
  param_ = MakeParam({{17, UiCtrTblStaticTable(17), nullptr}});
  ASSERT_NE(param_, nullptr);
  const BYTE id[16] = {5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8};
  ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
  SetText(297, u"Mine");
  SetText(299, u"Stored");
  Set(param_->working, 1299, 1);
  StampEntry entry{};
  ASSERT_EQ(UiDspStpStampFromSettings(nullptr, instance_, param_->working.settings,
                                      param_->working.device, &entry),
            1);
  ASSERT_EQ(StampRegAddStamp(printer_, &entry, instance_), kStampOk);
  SetText(299, u"Draft");
  UserAgent::instance().reset();
  UserAgent::instance().set_echo(false);
  UserAgent::instance().script_answers({IDCANCEL});
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.lParam = reinterpret_cast<LPARAM>(param_);
  host_ =
      create_dialog(nullptr, platform::testing::dialog(u"Sheet", {}), nullptr, Quiet, 0, 0, false);
  ASSERT_NE(host_, nullptr);
  HWND page = CreateDialogParamW(UiGetResourceModule(), MAKEINTRESOURCEW(524), host_,
                                 HeaderFooterPageProc, reinterpret_cast<LPARAM>(&record));
  ASSERT_NE(page, nullptr);
  const auto boxes = UserAgent::instance().shown();
  ASSERT_EQ(boxes.size(), 1u);
  WCHAR question[256] = {};
  LoadStringW(UiGetResourceModule(), 429, question, 256);
  EXPECT_EQ(boxes[0].text, std::u16string(question));
  EXPECT_EQ(TextOf(299), u"Stored");
  NMHDR header{host_, 0, PSN_SETACTIVE};
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  WCHAR line[128] = {};
  GetDlgItemTextW(page, 1551, line, 128);
  EXPECT_EQ(std::u16string(line), u"Stored");
  header.code = PSN_RESET;
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  DestroyWindow(page);
  DestroyWindow(host_);
  host_ = nullptr;
}

TEST_F(UiColourModelTest, StoringAnEntryRebuildsTheEntryList) {
  struct Case {
    const char* what;
    bool full;
    int message;
    bool listed;  // the new entry is in the list afterwards
  };
  const Case cases[] = {{"missing with room", false, 430, true},
                        {"missing, 32 stored", true, 431, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(17, 524);
    const BYTE id[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_EQ(UsrRegWritePrnId(Printer(), id), 1);
    Store(u"Alpha", u"a");
    if (c.full) {
      DWORD count = 0;
      ASSERT_EQ(StampRegCount(Printer(), &count, Data()), kStampOk);
      for (DWORD n = count; n < kStampMaxStored; ++n) {
        const std::u16string name = u"Entry " + platform::utf8_to_utf16(std::to_string(n));
        Store(name.c_str(), u"x");
      }
    }
    // The sheet holds the list of stored entries, as a row showing it does.
    ASSERT_EQ(UiDocAcquireValueList(page_, LibGetResourceModule(), Data(), 298), 0);
    ASSERT_NE(
        UiDocCreateConstraintSet(page_, 298, CdddListGetCount(UiDocFindValueList(page_, 298))), 0);
    const std::vector<std::u16string> before = EntryNames();
    ASSERT_FALSE(before.empty());
    // Entry 0 is "no entry": an empty text under the resource's name.
    WCHAR none[256] = {};
    LoadStringW(UiGetResourceModule(), 426, none, 256);
    EXPECT_EQ(before[0], std::u16string(none));
    EXPECT_EQ(std::u16string(
                  reinterpret_cast<const WCHAR*>(UiDocFindValueList(page_, 298)->entries[0].value)),
              u"");
    SetText(297, u"Mine");
    SetText(299, u"Draft");
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    EXPECT_EQ(UiDspStpReconcileStamp(page_), 1);
    ASSERT_EQ(UserAgent::instance().shown().size(), 1u);
    WCHAR expected[256] = {};
    LoadStringW(UiGetResourceModule(), static_cast<UINT>(c.message), expected, 256);
    EXPECT_EQ(UserAgent::instance().shown()[0].text, std::u16string(expected));
    const std::vector<std::u16string> after = EntryNames();
    const bool listed = std::find(after.begin(), after.end(), u"Mine") != after.end();
    EXPECT_EQ(listed, c.listed);
    EXPECT_EQ(after.size(), before.size() + (c.listed ? 1 : 0));
    EXPECT_NE(std::find(after.begin(), after.end(), u"Alpha"), after.end());
    // The constraint results follow the list.
    const UiConstraintSet* set = UiDocFindConstraintSet(page_, 298);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->valueCount, static_cast<LONG>(after.size()));
    ClearStore();
    Close();
  }
}

// A sub-dialog this model has nothing for is closed by a rule on its
// button's item (secure printing, raster image adjustments), or not offered
// at all (the output note, which no setting of the model can fill); the
// margin dialog and the paper output size dialog, whose buttons have no
// item, have the model's settings to show.
TEST_F(UiColourModelTest, SubDialogButtonsFollowTheModelsData) {
  struct Case {
    int slot, templateId;
    DWORD button;
    bool visible, enabled;
  };
  const Case cases[] = {
      {0, 520, 5354, true, false},  {0, 520, 5167, true, true}, {1, 521, 1004, false, false},
      {1, 521, 1006, false, false}, {1, 521, 1002, true, true}, {16, 529, 5220, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Open(c.slot, c.templateId);
    EXPECT_EQ(IsWindowVisible(Control(c.button)) != FALSE, c.visible);
    EXPECT_EQ(IsWindowEnabled(Control(c.button)) != FALSE, c.enabled);
    Close();
  }
  // What the enabled buttons open: settings of the model to change.
  struct Shown {
    int slot, templateId;
    std::vector<DWORD> controls;
  };
  const Shown dialogs[] = {{15, 519, {5168, 5170, 5175, 5179, 5181, 5183, 5188}},
                           {14, 508, {1201}}};
  for (const Shown& d : dialogs) {
    SCOPED_TRACE(d.templateId);
    Open(d.slot, d.templateId);
    for (DWORD id : d.controls) {
      SCOPED_TRACE(id);
      EXPECT_TRUE(IsWindowVisible(Control(id)));
    }
    Close();
  }
}

TEST_F(UiColourModelTest, SecondColourPageSetsLevelsAndColours) {
  const auto face = static_cast<LONGLONG>(GetSysColor(COLOR_BTNFACE));
  Open(16, 529);
  // No colour chosen yet: every slot takes the button face when painted.
  for (WORD item = 445; item <= 452; ++item) EXPECT_EQ(Value(item), face) << item;
  EXPECT_EQ(Lines(5346), (std::vector<std::u16string>{u"Off", u"On"}));
  Choose(5346, 1);
  EXPECT_EQ(Value(458), 1);
  // The level edits show the model's default and take three digits; their
  // labels name their items.
  EXPECT_EQ(Text(5227), u"50");
  EXPECT_EQ(SendMessageW(Control(5227), EM_GETLIMITTEXT, 0, 0), 3);
  EXPECT_NE(Text(5225).find(u"Saturation Level"), std::u16string::npos);
  EXPECT_NE(Text(5226).find(u"Red Level"), std::u16string::npos);
  // The scroll bar moves the level that item 442 chooses, by page steps
  // of 20; it stands upright with the highest level at the top, so a page
  // up raises the level and a line down lowers it.
  struct Case {
    DWORD button;
    WORD moved, kept;
  };
  for (const Case& c : {Case{5224, 444, 443}, Case{5223, 443, 444}}) {
    SCOPED_TRACE(c.moved);
    SendMessageW(Control(c.button), BM_SETCHECK, BST_CHECKED, 0);
    Command(c.button, BN_CLICKED);
    EXPECT_EQ(Value(442), c.moved == 444 ? 1 : 0);
    EXPECT_EQ(CurrentItem(5350), c.moved);
    const LONGLONG moved = Value(c.moved), kept = Value(c.kept);
    Scroll(5350, SB_PAGEUP);
    EXPECT_EQ(Value(c.moved), moved + 20);
    EXPECT_EQ(Value(c.kept), kept);
    Scroll(5350, SB_LINEDOWN);
    EXPECT_EQ(Value(c.moved), moved + 19);
    // The thumb sits as far from the top as the level lies below the top.
    EXPECT_EQ(platform::detail::control_position(Control(5350)), 100 - (moved + 19));
  }
  // A colour slot switched on and given a colour shows it.
  Tick(5249, true);
  EXPECT_EQ(Value(1332), 1);
  platform::ChooserAgent::instance().script(platform::ChooserAnswer::color_of(0x2040C0));
  EXPECT_EQ(Command(5251, BN_CLICKED), 1);
  EXPECT_EQ(Value(447), 0x2040C0);
  Notify(PSN_SETACTIVE);
  HDC dc = GetDC(Control(5250));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetPixel(dc, 4, 4), 0x2040C0u);
  ReleaseDC(Control(5250), dc);
}

// ------------------------------------------------- the pass code's digits

// The pass code takes digits only, checked as it is typed, on the plain item
// and on the coded one: a text with any other character gives message 743,
// naming digits, once; the field shows the last pass code taken again and
// the setting never holds the refused text. Each text is typed and the field
// left; OK then finds nothing to refuse.
TEST_F(UiSecurePrintTest, PassCodeRefusesAnythingButDigitsAsItIsTyped) {
  struct Case {
    const char* what;
    const char16_t* typed;
    const char16_t* kept;  // in the field and the setting afterwards
    bool told;             // message 743 shown (once)
  };
  const Case cases[] = {
      {"digits", u"4711", u"4711", false},
      {"letters", u"ab", u"4711", true},
      {"digits and a letter", u"12a", u"4711", true},
      {"a blank", u"47 11", u"4711", true},
      {"full-width digits", u"\uFF11\uFF12", u"4711", true},
      {"twelve digits", u"123456789012", u"123456789012", false},
      {"thirteen digits are put back without a message", u"1234567890123", u"123456789012", false},
      {"a letter after twelve digits", u"12345678901a", u"123456789012", true},
      {"nothing", u"", u"", false},
      {"a letter into an empty field", u"x", u"", true},
  };
  struct Item {
    DWORD bits;
    WORD item, other;
  };
  for (const Item& it : {Item{0, 476, 483}, Item{0x200000, 483, 476}}) {
    SCOPED_TRACE(it.item);
    featureBits_ = it.bits;
    OpenSecure(2817);
    SetText(476, u"");
    SetText(483, u"");
    Activate();
    // The pass code the setting holds (an empty coded text stays empty).
    const auto held = [&] {
      return it.item == 476 || TextOf(483).empty() ? TextOf(it.item) : Decoded(483);
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      UserAgent::instance().reset();
      UserAgent::instance().set_echo(false);
      EXPECT_EQ(TypeAndLeave(1558, c.typed), 0);
      EXPECT_EQ(Text(1558), c.kept);
      EXPECT_EQ(held(), c.kept);
      EXPECT_EQ(TextOf(it.other), u"");
      const auto boxes = Boxes();
      ASSERT_EQ(boxes.size(), c.told ? 1u : 0u);
      if (c.told) {
        EXPECT_EQ(boxes[0], u"Pass Code takes 0 to 12 digits (0-9) and no other characters.");
      }
    }
    // OK asks the rows: the field holds a pass code taken, nothing is told.
    UserAgent::instance().reset();
    EXPECT_EQ(Dispatch(UIM_QUERY, 0, 0), 0);
    EXPECT_EQ(Notify(PSN_KILLACTIVE), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(held(), u"");
    Close();
  }
}

// The dialog opened from the Basic page, typed key by key: each key that is
// no digit gives message 743, naming digits, and the field shows the last
// pass code taken again (a second such key in the same stay gives a second
// message); OK keeps the last pass code taken, plain or coded.
TEST_F(UiSecurePrintTest, PassCodeTypedKeyByKeyKeepsTheLastCodeTaken) {
  using platform::AgentStep;
  struct Key {
    const char16_t* typed;  // one step's keys
    const char16_t* shown;  // in the field after them
    std::size_t boxes;      // messages 743 shown so far
  };
  struct Case {
    const char* what;
    std::vector<Key> keys;
    const char16_t* kept;
  };
  // Each step focuses the field (which selects its text) and types its keys
  // one by one.
  const Case cases[] = {
      {"a code, then letters over it", {{u"4711", u"4711", 0}, {u"ab", u"4711", 2}}, u"4711"},
      {"digits, then letters", {{u"12ab", u"12", 2}}, u"12"},
      {"a letter, then digits after the message", {{u"9x8", u"98", 1}}, u"98"},
      {"letters between digits", {{u"3a4b5", u"345", 2}}, u"345"},
      {"letters over a code, then digits",
       {{u"4711", u"4711", 0}, {u"a1b", u"47111", 2}},
       u"47111"},
  };
  const std::u16string told = u"Pass Code takes 0 to 12 digits (0-9) and no other characters.";
  struct Item {
    DWORD bits;
    WORD item;
  };
  for (const Item& it : {Item{0, 476}, Item{0x200000, 483}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << it.item << " " << c.what);
      featureBits_ = it.bits;
      Set(UiSetDat{settings_.get(), device_.get()}, 4625, 2817);
      Open(0, 520);
      Change({{334, 1}});
      std::vector<AgentStep> steps = {AgentStep::type(1791, u"alice")};
      for (const Key& key : c.keys) {
        steps.push_back(AgentStep::type(1558, key.typed));
        steps.push_back(AgentStep::run([key, told](HWND dialog) {
          SCOPED_TRACE(testing::Message() << "after " << platform::utf16_to_utf8(key.typed));
          WCHAR shown[32] = {};
          GetWindowTextW(GetDlgItem(dialog, 1558), shown, 32);
          EXPECT_EQ(std::u16string(shown), key.shown);
          const auto boxes = UserAgent::instance().shown();
          EXPECT_EQ(boxes.size(), key.boxes);
          for (const auto& box : boxes) EXPECT_EQ(box.text, told);
        }));
      }
      steps.push_back(AgentStep::click(1092));
      UserAgent::instance().script_dialog({533, u"", steps});
      Command(5354, BN_CLICKED);
      const auto dialogs = UserAgent::instance().shown_dialogs();
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_TRUE(dialogs[0].errors.empty());
      EXPECT_EQ(Value(334), 1);
      EXPECT_EQ(it.item == 476 ? TextOf(476) : Decoded(483), c.kept);
      EXPECT_EQ(Boxes().size(), c.keys.back().boxes);
      Close();
    }
  }
}

}  // namespace
