// Tests of the device sheet's Configuration page, its paper output dialog
// and the version information rows: each page is made from its template in
// the resource file over a sheet of the monochrome sample model, its rows
// get the notifications the message layer sends, and the settings and
// controls are checked.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/settings/store/Pd.h"
#include "driver/settings/store/PpMgnReg.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPagesConfig.h"
#include "driver/ui/testing/UiTestPageSheet.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system_info.h"
#include "platform/text/wide_string.h"
#include "platform/ui/chooser_agent.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/testing/dialog_module.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

using platform::UserAgent;

// The sheet of the monochrome sample model with the items it does not offer
// added back: the Configuration page's paper output dialog among them.
class ConfigPagesTest : public ui_test::PageSheet {
 protected:
  // The paper output and print-to-file dialogs of the Configuration page.
  ConfigPagesTest() { subSlots_ = {25, 26}; }
  void SetUp() override { InstallModel(Read("krt_common.src")); }
  // Installs the model with `common` as its common file.
  void InstallModel(const std::string& common) {
    helpFile_ = platform::utf8_to_utf16(KRT_HELP_NAME);
    ASSERT_TRUE(models_.Compile(Read("krt_m35.src") + Read("testing/krt_m35_extra_items.src"),
                                "KRTM35.DDD", common, "KRTM35CM.DDD"));
    Install(models_.path().string(), "KRTM35.DDD", "KRTM35CM.DDD");
    std::filesystem::copy(KRT_HELP_FOLDER, folder_ + "/" + KRT_HELP_NAME,
                          std::filesystem::copy_options::recursive);
  }
  static std::string Read(const char* name) {
    std::ifstream in(std::string(KRT_MODEL_SOURCE_DIR) + "/" + name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  cddd_test::Folder models_;
};

// ------------------------------------------------------ Configuration page

TEST(ConfigUserNameItem, KindChoosesTheItem) {
  EXPECT_EQ(ConfigUserNameItem(0), 36887);
  EXPECT_EQ(ConfigUserNameItem(1), 4609);
  EXPECT_EQ(ConfigUserNameItem(7), 4609);
  EXPECT_EQ(ConfigUserNameItem(5), 4638);
}

TEST_F(ConfigPagesTest, UserKindDisabledOnAReadOnlySheetAfterEveryRefresh) {
  for (DWORD editable : {1u, 0u}) {
    SCOPED_TRACE(editable);
    Open(5, 501, editable);
    EXPECT_EQ(IsWindowEnabled(Control(1062)) != 0, editable == 1);
    Change({{4644, 1}});
    EXPECT_EQ(IsWindowEnabled(Control(1062)) != 0, editable == 1);
    Change({{4615, 1}});
    EXPECT_EQ(IsWindowEnabled(Control(1062)) != 0, editable == 1);
    Close();
  }
}

TEST_F(ConfigPagesTest, UserNameRowFollowsTheKind) {
  struct Case {
    LONGLONG kind;
    WORD item;
    bool readOnly;
  };
  const Case cases[] = {{1, 4609, false}, {5, 4638, false}, {0, 36887, true}};
  Open(5, 501);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Change({{4615, c.kind}});
    EXPECT_EQ(CurrentItem(1343), c.item);
    EXPECT_EQ(ReadOnly(1343), c.readOnly);
  }
  // The login name is shown as the job would carry it.
  WCHAR login[81] = {};
  ASSERT_EQ(LibGetJobUserName(80, login, 81), 1);
  EXPECT_EQ(Text(1343), std::u16string(login));
  EXPECT_EQ(Text(1299), u"Login Name(&K):") << platform::utf16_to_utf8(Text(1299));
}

TEST_F(ConfigPagesTest, OtherNameStaysEditableOnAReadOnlySheet) {
  struct Case {
    LONGLONG kind;
    bool enabled;
  };
  for (const Case& c : {Case{5, true}, Case{1, false}, Case{0, false}}) {
    SCOPED_TRACE(c.kind);
    Set(UiSetDat{settings_.get(), device_.get()}, 4615, c.kind);
    Open(5, 501, 0);
    EXPECT_EQ(IsWindowEnabled(Control(1343)) != 0, c.enabled);
    EXPECT_EQ(IsWindowEnabled(Control(1299)) != 0, c.enabled);
    Close();
  }
}

TEST_F(ConfigPagesTest, DefaultsOnAReadOnlySheetResetOnlyThePageItems) {
  const UiSetDat pair{settings_.get(), device_.get()};
  // Items of the page, away from their defaults, and one paper flag that
  // belongs to the paper output dialog.
  Set(pair, 4644, 1);
  Set(pair, 4615, 5);
  Set(pair, 4628, 1);
  Set(pair, 4641, 1);
  Set(pair, 5497, 0);
  Open(5, 501, 0);
  Command(1090, BN_CLICKED);
  EXPECT_EQ(Value(4644), 0);
  EXPECT_EQ(Value(4615), 0);
  EXPECT_EQ(Value(4628), 0);
  EXPECT_EQ(Value(4641), 0);
  EXPECT_EQ(Value(5497), 0) << "not an item of the page";
  EXPECT_EQ(GetFocus(), Control(1090));
}

TEST_F(ConfigPagesTest, PaperOutputButtonOpensTheDialogWithItsList) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5497, 1);
  Open(5, 501);
  Command(1064, BN_CLICKED);
  const auto dialogs = UserAgent::instance().shown_dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].template_id, 513);
  EXPECT_TRUE(dialogs[0].errors.empty());
  bool listed = false;
  for (const auto& control : dialogs[0].at_open)
    if (control.id == 1223) listed = control.lines.size() == 5 && control.lines[0] == u"A3\tOn";
  EXPECT_TRUE(listed);
}

// ------------------------------------------------------ version rows

TEST_F(ConfigPagesTest, VersionRowsShowTheModelAndTheDriverVersion) {
  Open(9, 539);
  EXPECT_EQ(Text(1220), u"1.8.8");
  EXPECT_EQ(Text(1219), u"Tessik Calvoro KRT-M35");
  EXPECT_EQ(Text(1221), u"Monochrome 35 ppm");
  EXPECT_EQ(Text(1223), u"Version:");
}

TEST_F(ConfigPagesTest, VersionRowWithoutItsHeaderFieldKeepsTheTemplateText) {
  Open(9, 539);
  SetWindowTextW(Control(1221), u"(no note)");
  SetWindowTextW(Control(1219), u"(no model)");
  // A model whose driver data has neither header text.
  const std::string path = std::string(KRT_MODEL_DIR) + "/KRTF30.DDD";
  DddInstance* other = CdddOpenPath(platform::utf8_to_utf16(path).c_str());
  ASSERT_NE(other, nullptr);
  DddInstance* own = context_.instance;
  context_.instance = other;
  EXPECT_EQ(VersionSetHeaderText(&context_, RowOf(1221), 2), 0);
  EXPECT_EQ(VersionSetHeaderText(&context_, RowOf(1219), 1), 0);
  Notify(PSN_SETACTIVE);
  context_.instance = own;
  CdddClose(other);
  EXPECT_EQ(Text(1221), u"(no note)");
  EXPECT_EQ(Text(1219), u"(no model)");
  EXPECT_EQ(Text(1220), u"1.8.8") << "whatever the driver data says";
}

// ------------------------------------------------------ paper output dialog

class PaperOutputTest : public ConfigPagesTest {
 protected:
  void OpenDialog() {
    Open(25, 513);
    ASSERT_EQ(UiDspFtsPaperInit(&context_), 1);
  }
  // Line texts of the paper list.
  std::vector<std::u16string> Lines() const {
    std::vector<std::u16string> lines;
    HWND list = Control(1223);
    const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      WCHAR text[256] = {};
      SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      lines.push_back(text);
    }
    return lines;
  }
  LRESULT StateShown() const { return SendMessageW(Control(1268), CB_GETCURSEL, 0, 0); }
  static std::vector<unsigned char> Bytes(const void* block, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    return std::vector<unsigned char>(bytes, bytes + size);
  }
  void Select(LONG line) {
    SendMessageW(Control(1223), LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    Command(1223, LBN_SELCHANGE);
  }
};

TEST_F(PaperOutputTest, StateRowStandsForThePaperFlagItems) {
  OpenDialog();
  const UiCtrlRow* row = RowOf(1268);
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(row->itemCount, 80);
  for (LONG i = 0; i < row->itemCount; ++i) EXPECT_EQ(row->items[i].itemId, 5494 + i);
  // The row's items are read with the dialog's other settings.
  const UiItemEntry* a3 = UiDocGetRowItem(page_, row, 5497 - 5494);
  ASSERT_NE(a3, nullptr);
  EXPECT_EQ(a3->itemId, 5497);
  // Its current item is the selected paper's.
  EXPECT_EQ(CurrentItem(1268), 5497);
  Select(1);
  EXPECT_EQ(CurrentItem(1268), 5502);
  Select(4);  // custom paper 1: its flag item lies outside the row's
  EXPECT_EQ(CurrentItem(1268), 5502);
}

TEST_F(PaperOutputTest, ListsEveryPaperWithItsState) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5497, 1);
  Set(UiSetDat{settings_.get(), device_.get()}, 5502, 0);
  OpenDialog();
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], u"A3\tOn");
  EXPECT_EQ(lines[1], u"B4 (JIS)\tOff");
  EXPECT_EQ(StateShown(), 0) << "line 0 is on";
  Select(1);
  EXPECT_EQ(StateShown(), 1);
}

TEST_F(PaperOutputTest, DoubleClickTwiceIsBackAndOkWritesNothing) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5497, 1);
  OpenDialog();
  const std::vector<unsigned char> before = Bytes(settings_.get(), 4956);
  const std::vector<unsigned char> deviceBefore = Bytes(device_.get(), 3504);
  Select(0);
  Command(1223, LBN_DBLCLK);
  EXPECT_EQ(Lines()[0], u"A3\tOff");
  EXPECT_EQ(StateShown(), 1);
  EXPECT_EQ(Value(5497), 1) << "nothing is written before OK";
  Command(1223, LBN_DBLCLK);
  EXPECT_EQ(Lines()[0], u"A3\tOn");
  EXPECT_EQ(UiDspFtsWriteStates(&context_), 1);
  EXPECT_EQ(Bytes(settings_.get(), 4956), before);
  EXPECT_EQ(Bytes(device_.get(), 3504), deviceBefore);
}

TEST_F(PaperOutputTest, StateBoxSetsThePaperAndOkWritesIt) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5502, 1);
  OpenDialog();
  Select(1);
  SendMessageW(Control(1268), CB_SETCURSEL, 1, 0);
  Command(1268, CBN_SELCHANGE);
  EXPECT_EQ(Lines()[1], u"B4 (JIS)\tOff");
  EXPECT_EQ(Value(5502), 1);
  EXPECT_EQ(UiDspFtsWriteStates(&context_), 1);
  EXPECT_EQ(Value(5502), 0);
}

TEST_F(PaperOutputTest, DefaultsThenCancelLeaveEveryFlag) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5497, 0);
  Set(UiSetDat{settings_.get(), device_.get()}, 5502, 0);
  OpenDialog();
  Command(1309, BN_CLICKED);
  // The model's defaults are on for both papers: shown, not written.
  EXPECT_EQ(Lines()[0], u"A3\tOn");
  EXPECT_EQ(Lines()[1], u"B4 (JIS)\tOn");
  EXPECT_EQ(StateShown(), 0);
  EXPECT_EQ(Value(5497), 0);
  EXPECT_EQ(Value(5502), 0);
  Close();  // cancel: the dialog's states go with it
  EXPECT_EQ(Get(UiSetDat{settings_.get(), device_.get()}, 5497), 0);
}

TEST_F(PaperOutputTest, CustomPaperShowsItsNameAndSize) {
  WORD widthItem = 0, lengthItem = 0, nameItem = 0;
  WCHAR builtIn[kDdmCustomNameChars] = {};
  const ULONGLONG paper = 262;
  ASSERT_EQ(
      DdmFindCustomPaperSlot(&paper, kItemTypeI16, &widthItem, &lengthItem, &nameItem, builtIn), 1);
  Set(UiSetDat{settings_.get(), device_.get()}, widthItem, 2100);
  Set(UiSetDat{settings_.get(), device_.get()}, lengthItem, 2970);
  OpenDialog();
  const std::u16string line = Lines().back();
  EXPECT_NE(line.find(u"(210 x 297 mm)"), std::u16string::npos) << platform::utf16_to_utf8(line);
  EXPECT_EQ(line.find(u"Custom Size"), 0u) << platform::utf16_to_utf8(line);
}

TEST_F(PaperOutputTest, TwoOpenDialogsKeepTheirOwnStates) {
  Set(UiSetDat{settings_.get(), device_.get()}, 5497, 1);
  OpenDialog();
  HWND other =
      create_dialog(nullptr, platform::testing::dialog(u"Other", {}), nullptr, Quiet, 0, 0, false);
  ASSERT_NE(other, nullptr);
  LONG state = -1;
  EXPECT_EQ(UiDspFtsFindState(other, 8, &state), 0) << "a dialog that never opened has none";
  Select(0);
  Command(1223, LBN_DBLCLK);
  EXPECT_EQ(UiDspFtsFindState(page_, 8, &state), 1);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(UiDspFtsFindState(page_, 9, &state), 0) << "A4 is not in the table";
  DestroyWindow(other);
}

}  // namespace

namespace {

// ------------------------------------------------------ custom paper sizes

TEST(CustomPaperParseSize, MillimetresAndInches) {
  struct Case {
    const char16_t* text;
    int unit;
    LONG value;
  };
  const Case cases[] = {
      {u"210", 0, 2100},     {u"210.", 0, 2100}, {u"210.5", 0, 2105},     {u"210.55", 0, -1},
      {u"210.55", 1, 21055}, {u"8.5", 1, 850},   {u"8.", 1, 800},         {u"2a0", 0, -1},
      {u"21O", 1, -1},       {u"", 0, -1},       {u".", 0, -1},           {u".5", 0, 5},
      {u"-5", 0, -1},        {u"1.2.3", 1, -1},  {u"99999999999", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.text));
    EXPECT_EQ(CustomPaperParseSize(c.text, c.unit), c.value);
  }
}

TEST(CustomPaperFormatSize, TextReadsBackToItsValue) {
  for (const auto& [value, unit, text] :
       {std::tuple{2100L, 0, u"210.0"}, std::tuple{2105L, 0, u"210.5"},
        std::tuple{850L, 1, u"8.50"}, std::tuple{1169L, 1, u"11.69"}}) {
    WCHAR out[16] = {};
    CustomPaperFormatSize(value, out, unit);
    EXPECT_EQ(std::u16string(out), text);
    EXPECT_EQ(CustomPaperParseSize(out, unit), value);
  }
}

TEST(CustomPaperUnits, InchesShownAndStoredBackWithinTheLimits) {
  EXPECT_EQ(CustomPaperShownValue(2100, 0), 2100);
  EXPECT_EQ(CustomPaperShownValue(2100, 1), 827);
  EXPECT_EQ(CustomPaperShownValue(2794, 1), 1100);
  EXPECT_EQ(CustomPaperStoredValue(1100, 1, 900, 3050), 2794);
  EXPECT_EQ(CustomPaperStoredValue(2000, 1, 900, 3050), 3050) << "clamped to the metric limits";
  EXPECT_EQ(CustomPaperStoredValue(100, 1, 900, 3050), 900);
  EXPECT_EQ(CustomPaperStoredValue(2000, 0, 900, 3050), 2000);
  // The list shows millimetres, in inch mode too.
  WCHAR line[128] = {};
  ASSERT_EQ(CustomPaperListLine(u"Custom Size 1", 2100, 2970, u"Forms", line, 128), 1);
  EXPECT_EQ(std::u16string(line), u"Custom Size 1\t210 x 297 mm\tForms");
  ASSERT_EQ(CustomPaperListLine(u"Custom Size 2", 900, 1480, u"", line, 128), 1);
  EXPECT_EQ(std::u16string(line), u"Custom Size 2\t 90 x 148 mm\t");
  EXPECT_EQ(CustomPaperListLine(u"Custom Size 1", 2100, 2970, u"Forms", line, 10), 0);
}

TEST(CustomPaperTestSide, RangeThenNeverWiderThanHigh) {
  const CustomPaperLimits limits = {900, 1480, 3050, 4870};
  struct Case {
    const char* what;
    int side;
    LONG value, other, message;
  };
  const Case cases[] = {
      {"width equal to a valid height", 0, 2970, 2970, 0},
      {"one tenth more", 0, 2971, 2970, 379},
      {"height not valid: no comparison", 0, 3000, 100, 0},
      {"width below its range", 0, 899, 2970, 700},
      {"width above its range", 0, 3051, 4000, 700},
      {"height equal to a valid width", 1, 2100, 2100, 0},
      {"height lower than a valid width", 1, 2099, 2100, 377},
      {"height above its range", 1, 4871, 2100, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CustomPaperTestSide(limits, c.side, c.value, c.other), c.message);
  }
  // Without a paper record that allows custom sizes every limit is 0.
  const CustomPaperLimits none = {0, 0, 0, 0};
  EXPECT_EQ(CustomPaperTestSide(none, 0, 2100, 2970), 700);
  EXPECT_EQ(CustomPaperTestSide(none, 1, 2970, 2100), 700);
}

}  // namespace

namespace {

// ------------------------------------------------------ custom paper dialog

using platform::AgentStep;
using platform::DialogScript;

TEST(CustomPaperSpinStep, StepsClampsAndRefuses) {
  const CustomPaperLimits limits = {900, 1480, 2159, 3556};
  struct Case {
    const char* what;
    int side, unit;
    LONG value, other, step, message, next;
  };
  const Case cases[] = {
      {"width up a tenth", 0, 0, 1800, 2000, 1, 0, 1801},
      {"width down a tenth", 0, 0, 1800, 2000, -1, 0, 1799},
      {"width below the minimum", 0, 0, 900, 2000, -1, 0, 900},
      {"width above the maximum: the valid height", 0, 0, 2159, 2100, 1, 0, 2100},
      {"width above the maximum without a valid height", 0, 0, 2159, 5000, 1, 0, 2159},
      {"width up to the height", 0, 0, 1999, 2000, 1, 0, 2000},
      {"width past the height", 0, 0, 2000, 2000, 1, 379, 0},
      {"height below the minimum: the valid width", 1, 0, 1480, 1500, -1, 0, 1500},
      {"height below the minimum, width too small", 1, 0, 1480, 1000, -1, 0, 1480},
      {"height above the maximum", 1, 0, 3556, 2000, 1, 0, 3556},
      {"height under the width", 1, 0, 2000, 2000, -1, 377, 0},
      {"inches: a hundredth up", 0, 1, 1800, 3000, 1, 0, 1803},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LONG next = 0;
    EXPECT_EQ(CustomPaperSpinStep(limits, c.side, c.unit, c.value, c.other, c.step, &next),
              c.message);
    if (c.message == 0) {
      EXPECT_EQ(next, c.next);
    }
  }
}

// The custom paper dialog opened through the Configuration page's button,
// run by the user agent's script.
constexpr char16_t kModelKey[] = u"SOFTWARE\\Tessik Calvoro\\ZN KRT Printer Driver\\KRT-M35";

class CustomPaperDialogTest : public ConfigPagesTest {
 protected:
  CustomPaperDialogTest() { subSlots_ = {24, 25, 26}; }
  void SetUp() override {
    InstallCustomSizesModel();
    // The printer's id, as its installation writes it: the per-user stores
    // (the papers' margins among them) are kept under it.
    BYTE id[kUsrRegPrnIdSize] = {};
    ASSERT_EQ(UsrRegMakePrnId(printer_, id), 1);
    ASSERT_EQ(UsrRegWritePrnId(printer_, id), 1);
  }
  void InstallCustomSizesModel() {
    if (customSizes_) return ConfigPagesTest::SetUp();
    // The sample model with every custom paper fixed at A4: a size record
    // with one pair allows no custom size.
    std::string common = Read("krt_common.src");
    for (const char* ranged :
         {"\"Custom Size1\" size=40 ", "\"Custom Size2\" size=40 ", "\"Custom Size3\" size=41 "}) {
      const std::string from = ranged;
      const std::size_t at = common.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      common.replace(at, from.size(), from.substr(0, from.size() - 3) + "2 ");
    }
    InstallModel(common);
  }

  // Opens the Configuration page and clicks its custom sizes button, with
  // the steps given for the dialog. The dialog as it was shown.
  platform::ShownDialog Run(std::vector<AgentStep> steps) {
    Open(5, 501);
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    DialogScript script;
    script.template_id = 5447;
    script.steps = std::move(steps);
    UserAgent::instance().script_dialog(script);
    Command(5448, BN_CLICKED);
    const auto dialogs = UserAgent::instance().shown_dialogs();
    EXPECT_EQ(dialogs.size(), 1u);
    return dialogs.empty() ? platform::ShownDialog{} : dialogs[0];
  }
  // The message boxes shown, as their resource string ids where a text is
  // one of `ids` (the range message by its start), else -1.
  std::vector<int> Boxes() const {
    std::vector<int> found;
    for (const auto& box : UserAgent::instance().shown()) {
      int id = -1;
      for (int candidate : {377, 379, 728}) {
        WCHAR text[256] = {};
        LoadStringW(UiGetResourceModule(), static_cast<UINT>(candidate), text, 256);
        if (box.text == text) id = candidate;
      }
      if (box.text.find(u" must lie between ") != std::u16string::npos) id = 700;
      found.push_back(id);
    }
    return found;
  }
  bool SetForm(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W form{0, const_cast<LPWSTR>(name), {cx, cy}, {0, 0, cx, cy}};
    return SetFormW(printer_, name, 1, reinterpret_cast<const BYTE*>(&form)) != FALSE;
  }
  // The size of a spooler form in thousandths of a millimetre; {0, 0} for
  // none.
  SIZEL FormSize(const char16_t* name) const {
    alignas(FORM_INFO_1W) BYTE form[sizeof(FORM_INFO_1W) + 256] = {};
    DWORD needed = 0;
    if (!GetFormW(printer_, name, 1, form, sizeof form, &needed)) return SIZEL{0, 0};
    return reinterpret_cast<const FORM_INFO_1W*>(form)->Size;
  }
  std::vector<std::u16string> FormNames() const {
    DWORD needed = 0, count = 0;
    EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
    std::vector<BYTE> buffer(needed);
    std::vector<std::u16string> names;
    if (!EnumFormsW(printer_, 1, buffer.data(), needed, &needed, &count)) return names;
    const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      names.push_back(std::u16string(forms[i].pName) + u"=" +
                      platform::utf8_to_utf16(std::to_string(forms[i].Size.cx) + "x" +
                                              std::to_string(forms[i].Size.cy)));
    return names;
  }
  // Item `item` of the printer's shared device block as it is built now.
  LONGLONG SharedItem(WORD item) {
    std::vector<BYTE> block(3504);
    if (!PdBuildDeviceBlock(printer_, block.data(), instance_)) return -999;
    return Get(UiSetDat{nullptr, block.data()}, item);
  }
  std::u16string NameItem(WORD item) const {
    ULONGLONG value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ItemGetValue(item, param_->working.settings, param_->working.device, &type, &size,
                     &value) != kItemOk)
      return u"?";
    const WCHAR* text = nullptr;
    std::memcpy(&text, &value, sizeof text);
    return text != nullptr ? std::u16string(text) : u"";
  }

  bool customSizes_ = true;
};

class CustomPaperWithoutSizesTest : public CustomPaperDialogTest {
 protected:
  CustomPaperWithoutSizesTest() { customSizes_ = false; }
};

TEST_F(CustomPaperWithoutSizesTest, ShowsTheFormsAndRefusesEverySize) {
  AddForm(u"Custom Size1", 210000, 297000);
  const auto dialog = Run({AgentStep::focus(1010), AgentStep::set_text(1010, u"200"),
                           AgentStep::focus(1011), AgentStep::click(1305)});
  EXPECT_TRUE(dialog.errors.empty());
  const platform::ShownControl* list = dialog.control(1286, false);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->lines.size(), 10u);
  // The name items hold the slots' own names by default.
  EXPECT_EQ(list->lines[0], u"Custom Size1\t210 x 297 mm\tCustom Size1");
  EXPECT_EQ(list->lines[1], u"Custom Size2\t297 x 420 mm\tCustom Size2")
      << "no form: the default size";
  EXPECT_EQ(list->lines[9], u"Custom Size10\t297 x 420 mm\tCustom Size10");
  EXPECT_EQ(dialog.control(1010, false)->text, u"210.0");
  EXPECT_EQ(dialog.control(1011, false)->text, u"297.0");
  EXPECT_EQ(dialog.control(1275, false)->text, u"0.0 - 0.0 mm");
  // No paper allows custom sizes: every limit is 0 and the range refuses.
  EXPECT_EQ(Boxes(), std::vector<int>{700}) << "the height, left untouched, is not tested";
  EXPECT_EQ(dialog.control(1010)->text, u"210.0");
  EXPECT_NE(dialog.result, 1);
}

TEST_F(CustomPaperDialogTest, EnteredSizesAreTestedAndOkWritesThem) {
  struct Case {
    const char* what;
    LONGLONG unit;
    DWORD edit;
    const char16_t* text;
    std::vector<int> boxes;
    LONGLONG width, height;
    LONG margin = 42;  // each side of custom paper 1
  };
  AddForm(u"Custom Size1", 180000, 200000);
  const Case cases[] = {
      {"width equal to the valid height", 0, 1010, u"200.0", {}, 2000, 2000},
      {"one tenth more", 0, 1010, u"200.1", {379}, 1800, 2000},
      {"a point without decimals", 0, 1010, u"190.", {}, 1900, 2000},
      {"two decimals in millimetres", 0, 1010, u"190.55", {700}, 1800, 2000},
      {"a letter among the digits", 0, 1010, u"1a0", {700}, 1800, 2000},
      {"below the smallest width", 0, 1010, u"89.9", {700}, 1800, 2000},
      {"height under the valid width", 0, 1011, u"179.9", {377}, 1800, 2000},
      {"a larger height", 0, 1011, u"250.0", {}, 1800, 2500},
      {"two decimals in inches", 1, 1010, u"7.50", {}, 1905, 2000},
      {"inches wider than high", 1, 1010, u"7.90", {379}, 1800, 2000},
      {"margins leave no room", 0, 1010, u"190.", {728}, 1800, 2000, 950},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    ASSERT_TRUE(SetForm(u"Custom Size1", 180000, 200000));
    Set(UiSetDat{settings_.get(), device_.get()}, 4628, c.unit);
    const LONG margins[4] = {c.margin, c.margin, c.margin, c.margin};
    ASSERT_EQ(PpMgnRegWriteMargins(printer_, kModelKey, 262, margins), kPpMgnOk);
    const DWORD other = c.edit == 1010 ? 1011 : 1010;
    const auto dialog = Run({AgentStep::focus(static_cast<int>(c.edit)),
                             AgentStep::set_text(static_cast<int>(c.edit), c.text),
                             AgentStep::focus(static_cast<int>(other)), AgentStep::click(1306)});
    EXPECT_TRUE(dialog.errors.empty());
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(Value(5407), c.width);
    EXPECT_EQ(Value(5417), c.height);
    EXPECT_EQ(FormSize(u"Custom Size1").cx, c.width * 100);
    EXPECT_EQ(FormSize(u"Custom Size1").cy, c.height * 100);
    EXPECT_EQ(SharedItem(5407), c.width);
    EXPECT_EQ(SharedItem(5417), c.height);
    // The list shows millimetres in inch mode too.
    const std::u16string line = dialog.control(1286)->lines[0];
    EXPECT_NE(line.find(platform::utf8_to_utf16(std::to_string(c.width / 10) + " x " +
                                                std::to_string(c.height / 10) + " mm\t")),
              std::u16string::npos)
        << platform::utf16_to_utf8(line);
  }
}

// A size typed and left shows formatted, in millimetres and in inches,
// also when the text is the size the field showed written without its
// decimals: that size is kept, not stored anew (in inches 180.0 mm shows
// 7.09, which converted back would be 180.1 mm).
TEST_F(CustomPaperDialogTest, ASizeLeftShowsFormattedAndAKeptSizeStaysAsItWas) {
  struct Case {
    const char* what;
    LONGLONG unit;
    LONG width, height;  // the form's, in tenths of a millimetre
    DWORD edit;
    const char16_t* text;
    const char16_t* shown;
    LONGLONG stored;  // the side's item after OK
  };
  const Case cases[] = {
      {"the width in millimetres", 0, 1800, 2000, 1010, u"180", u"180.0", 1800},
      {"the width with its point", 0, 1800, 2000, 1010, u"180.", u"180.0", 1800},
      {"the height in millimetres", 0, 1800, 2000, 1011, u"200", u"200.0", 2000},
      {"a new width in millimetres", 0, 1800, 2000, 1010, u"190", u"190.0", 1900},
      {"the width in whole inches", 1, 2540, 2540, 1010, u"10", u"10.00", 2540},
      {"the height in inches with one decimal", 1, 2540, 2540, 1011, u"10.0", u"10.00", 2540},
      {"the width in inches as shown", 1, 1800, 2000, 1010, u"7.09", u"7.09", 1800},
      {"a new width in inches", 1, 1800, 2000, 1010, u"7.1", u"7.10", 1803},
  };
  AddForm(u"Custom Size1", 180000, 200000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    ASSERT_TRUE(SetForm(u"Custom Size1", c.width * 100, c.height * 100));
    Set(UiSetDat{settings_.get(), device_.get()}, 4628, c.unit);
    const DWORD other = c.edit == 1010 ? 1011 : 1010;
    const auto dialog = Run({AgentStep::focus(static_cast<int>(c.edit)),
                             AgentStep::set_text(static_cast<int>(c.edit), c.text),
                             AgentStep::focus(static_cast<int>(other)), AgentStep::click(1306)});
    EXPECT_TRUE(dialog.errors.empty());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(dialog.result, 1);
    EXPECT_EQ(dialog.control(static_cast<int>(c.edit))->text, c.shown);
    EXPECT_EQ(Value(c.edit == 1010 ? 5407 : 5417), c.stored);
    EXPECT_EQ(Value(c.edit == 1010 ? 5417 : 5407), c.edit == 1010 ? c.height : c.width);
  }
}

TEST_F(CustomPaperDialogTest, SpinsStepATenthAndKeepTheHeightAboveTheWidth) {
  AddForm(u"Custom Size1", 180000, 180100);
  const auto dialog =
      Run({AgentStep::spin(1029, -2), AgentStep::spin(1029, 1), AgentStep::spin(1030, -1),
           AgentStep::spin(1030, -1), AgentStep::spin(1030, -1), AgentStep::click(1306)});
  EXPECT_TRUE(dialog.errors.empty());
  EXPECT_EQ(dialog.control(1010)->text, u"179.9");
  // 180.1 down to the width, 179.9; one step below it is refused, once.
  EXPECT_EQ(Boxes(), std::vector<int>{377});
  EXPECT_EQ(dialog.control(1011)->text, u"179.9");
  EXPECT_EQ(Value(5407), 1799);
  EXPECT_EQ(Value(5417), 1799);
  EXPECT_EQ(dialog.control(1286)->lines[0], u"Custom Size1\t179 x 179 mm\tCustom Size1");
}

// The forms are shared by every printer, the slot names are each printer's
// own. After this printer named slot 1, another printer's OK writes only the
// shared form: this printer's slot shows the form's size with its own name,
// and its OK stores that name again, never the built-in one.
TEST_F(CustomPaperDialogTest, ASlotKeepsItsOwnNameWhenAnotherPrinterChangesItsForm) {
  struct Case {
    const char* what;
    LONG otherWidth, otherHeight;  // the form as the other printer's OK leaves it
    const char16_t* line;
  };
  const Case cases[] = {
      {"both sides changed there", 210000, 297000, u"Custom Size1\t210 x 297 mm\tProofs"},
      {"the size kept there", 180000, 200000, u"Custom Size1\t180 x 200 mm\tProofs"},
      {"only the height changed there", 180000, 250000, u"Custom Size1\t180 x 250 mm\tProofs"},
  };
  AddForm(u"Custom Size1", 180000, 200000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    ASSERT_TRUE(SetForm(u"Custom Size1", 180000, 200000));
    const auto own = Run({AgentStep::set_text(1204, u"Proofs"), AgentStep::click(1306)});
    ASSERT_EQ(own.result, 1);
    ASSERT_EQ(NameItem(5427), u"Proofs");
    Close();
    // The next sheet of this printer starts from what its OK stored.
    ASSERT_TRUE(PdBuildDeviceBlock(printer_, device_.get(), instance_));
    ASSERT_TRUE(SetForm(u"Custom Size1", c.otherWidth, c.otherHeight));
    const auto shown = Run({AgentStep::click(1305)});
    EXPECT_EQ(shown.control(1286, false)->lines[0], c.line);
    EXPECT_EQ(shown.control(1204, false)->text, u"Proofs");
    // OK without a typed name keeps the slot's own name with the shared size.
    Close();
    const auto stored = Run({AgentStep::click(1306)});
    EXPECT_EQ(stored.result, 1);
    EXPECT_EQ(NameItem(5427), u"Proofs");
    EXPECT_EQ(Value(5407) * 100, c.otherWidth);
    EXPECT_EQ(Value(5417) * 100, c.otherHeight);
  }
}

TEST_F(CustomPaperDialogTest, FormsWrittenOnlyWithTheRight) {
  AddForm(u"Custom Size1", 180000, 200000);
  for (bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    const std::vector<std::u16string> before = FormNames();
    platform::set_administrator(admin);
    if (!admin) {
      // Without the right a person cannot reach the size fields.
      const auto refused = Run({AgentStep::focus(1011), AgentStep::click(1306)});
      EXPECT_EQ(refused.errors,
                std::vector<std::string>{"step 1: control 1011 cannot take the step"});
      EXPECT_NE(refused.result, 1);
      Close();
    }
    // The size set into the field (disabled without the right), then OK.
    const auto dialog = Run(
        admin
            ? std::vector<AgentStep>{AgentStep::focus(1011), AgentStep::set_text(1011, u"250.0"),
                                     AgentStep::focus(1010), AgentStep::click(1306)}
            : std::vector<AgentStep>{AgentStep::set_text(1011, u"250.0"), AgentStep::click(1306)});
    platform::set_administrator(true);
    EXPECT_TRUE(dialog.errors.empty());
    EXPECT_EQ(dialog.result, 1);
    for (int id : {1010, 1029, 1275, 1278, 1011, 1030, 1276, 1279, 1014, 1274, 1204})
      EXPECT_EQ(dialog.control(id, false)->enabled, admin) << id;
    // The sizes are shown either way.
    EXPECT_EQ(dialog.control(1011, false)->text, u"200.0");
    if (!admin) {
      EXPECT_EQ(FormNames(), before);
      EXPECT_EQ(SharedItem(5417), Get(UiSetDat{settings_.get(), device_.get()}, 5417));
      EXPECT_NE(Value(5417), 2500);
    } else {
      EXPECT_EQ(FormSize(u"Custom Size1").cy, 250000);
      // A slot whose form was never added gets it.
      EXPECT_EQ(FormSize(u"Custom Size10").cx, 297000);
      EXPECT_EQ(Value(5417), 2500);
      EXPECT_EQ(SharedItem(5417), 2500);
    }
    Close();
  }
}

TEST_F(CustomPaperDialogTest, CancelWritesNothing) {
  AddForm(u"Custom Size1", 180000, 200000);
  const std::vector<std::u16string> before = FormNames();
  for (const AgentStep& end : {AgentStep::click(1305), AgentStep::escape()}) {
    const auto dialog = Run({AgentStep::focus(1011), AgentStep::set_text(1011, u"250.0"),
                             AgentStep::focus(1010), AgentStep::set_text(1204, u"Proofs"), end});
    EXPECT_TRUE(dialog.errors.empty());
    EXPECT_NE(dialog.result, 1);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(FormNames(), before);
    EXPECT_NE(Value(5417), 2500);
    EXPECT_EQ(NameItem(5427), u"Custom Size1");
    Close();
  }
}

TEST_F(CustomPaperDialogTest, NamesUnitsAndDefaults) {
  AddForm(u"Custom Size1", 180000, 200000);
  const auto dialog =
      Run({AgentStep::set_text(1204, u"Proofs"), AgentStep::choose(1286, 1),
           AgentStep::set_text(1204, u"Much too long name"), AgentStep::choose(1286, 2),
           AgentStep::click(1014), AgentStep::choose(1286, 0), AgentStep::click(1566),
           AgentStep::click(1306)});
  EXPECT_TRUE(dialog.errors.empty());
  EXPECT_EQ(dialog.result, 1);
  const platform::ShownControl* list = dialog.control(1286);
  EXPECT_EQ(list->lines[0], u"Custom Size1\t180 x 200 mm\tProofs");
  EXPECT_EQ(list->lines[1], u"Custom Size2\t297 x 420 mm\tCustom Size2")
      << "a name over 14 bytes is refused";
  EXPECT_EQ(list->lines[2], u"Custom Size3\t297 x 420 mm\t") << "unticked: no name";
  EXPECT_EQ(dialog.control(1010)->text, u"7.09");
  EXPECT_EQ(dialog.control(1275)->text, u"3.54 - 11.69 inch");
  EXPECT_EQ(NameItem(5427), u"Proofs");
  EXPECT_EQ(NameItem(5428), u"Custom Size2");
  EXPECT_EQ(NameItem(5429), u"");
  Close();
  // Defaults: every slot 297 x 420 again, written only by OK.
  const auto reset = Run({AgentStep::click(1304), AgentStep::click(1305)});
  EXPECT_EQ(reset.control(1286, false)->lines[0], u"Custom Size1\t180 x 200 mm\tCustom Size1");
  EXPECT_EQ(reset.control(1286)->lines[0], u"Custom Size1\t297 x 420 mm\tCustom Size1");
  EXPECT_EQ(FormSize(u"Custom Size1").cx, 180000);
}

}  // namespace

namespace {

// ------------------------------------------------------ print to file

// A text item of the working settings: the save folder 4635 by default.
std::u16string FolderItem(const UiSetDat& pair, WORD item = 4635) {
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(item, pair.settings, pair.device, &type, &size, &value) != kItemOk) return u"?";
  const WCHAR* text = nullptr;
  std::memcpy(&text, &value, sizeof text);
  return text != nullptr ? std::u16string(text) : u"";
}

// The messages of the print-to-file dialog's text fields.
constexpr const char16_t* kFileNameTold =
    u"The file name takes at most 32 characters and must not hold any of \\ / : * ? \" < > |.";
constexpr const char16_t* kFolderTold =
    u"Save Folder takes 0 to 128 single-byte characters (128 single-byte or 64 double-byte "
    u"characters at most).";

// A refused text keeps the user on the page, the edit shows the kept text
// again and the print-to-file fields tell their message.
TEST_F(ConfigPagesTest, TextFieldsTakeTheirCharacters) {
  struct Case {
    const char* what;
    int slot, templateId;
    DWORD edit;
    WORD item;
    const char16_t* text;
    bool taken;
    const char16_t* told;     // the message of a refusal, or none
    const char16_t* refused;  // the characters it names as refused
  };
  const Case cases[] = {
      {"file name", 26, 514, 1554, 5396, u"report-2", true, nullptr, nullptr},
      {"file name with a separator", 26, 514, 1554, 5396, u"a/b", false, kFileNameTold, u"/"},
      {"file name with a colon", 26, 514, 1554, 5396, u"c:b", false, kFileNameTold, u":"},
      {"file name with a quote", 26, 514, 1554, 5396, u"a\"b", false, kFileNameTold, u"\""},
      {"folder", 26, 514, 1767, 4635, u"/srv/print out", true, nullptr, nullptr},
      {"folder with a wildcard", 26, 514, 1767, 4635, u"/srv/o*t", false, kFolderTold, u"*"},
      {"folder with a pipe", 26, 514, 1767, 4635, u"/srv/a|b", false, kFolderTold, u"|"},
      {"user name", 5, 501, 1343, 4609, u"Kim Tanaka", true, nullptr, nullptr},
      {"user name with a tab", 5, 501, 1343, 4609, u"Kim\tTanaka", false, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Set(UiSetDat{settings_.get(), device_.get()}, 4615, 1);
    Open(c.slot, c.templateId);
    const std::u16string kept = FolderItem(param_->working, c.item);
    SetFocus(Control(c.edit));
    SetWindowTextW(Control(c.edit), c.text);
    Command(c.edit, EN_CHANGE);
    // A refused text is not taken as it is typed.
    if (!c.taken) {
      EXPECT_EQ(FolderItem(param_->working, c.item), kept);
    }
    EXPECT_EQ(Notify(PSN_KILLACTIVE), c.taken ? 0 : 1);
    EXPECT_EQ(FolderItem(param_->working, c.item), c.taken ? std::u16string(c.text) : kept);
    EXPECT_EQ(Text(c.edit), c.taken ? std::u16string(c.text) : kept);
    const auto boxes = UserAgent::instance().shown();
    ASSERT_EQ(boxes.size(), c.told != nullptr ? 1u : 0u);
    if (c.told != nullptr) {
      // The message, and the line that names the characters refused.
      EXPECT_EQ(platform::utf16_to_utf8(boxes[0].text),
                platform::utf16_to_utf8(std::u16string(c.told) +
                                        u"\nThese characters cannot be taken: " + c.refused));
    }
    Close();
  }
}

// The dialog opened from the Configuration page and worked as a person
// works it. A text with a refused character is taken neither as it is
// typed nor when the focus leaves the field; OK (the button or Enter)
// tells the field's message once, the field shows the text last taken
// again and the dialog stays; OK then closes with what was taken. Cancel
// and Escape keep nothing and tell nothing.
TEST_F(ConfigPagesTest, PrintToFileTellsARefusedCharacterAndKeepsWhatWasTaken) {
  struct Case {
    const char* what;
    DWORD edit;
    WORD item;
    std::vector<AgentStep> typed;  // the steps before the first close
    AgentStep close;               // OK, Enter, Cancel or Escape
    const char16_t* told;          // the message, or none
    const char16_t* shown;         // the field after a refusal, or none
    INT_PTR result;                // 1 OK, 2 Cancel
    const char16_t* kept;          // the setting after the dialog (null: as before)
  };
  const AgentStep ok = AgentStep::click(1306);
  const Case cases[] = {
      {"a file name with a wildcard, set",
       1554,
       5396,
       {AgentStep::type(1554, u"report"), AgentStep::set_text(1554, u"a*b")},
       ok,
       kFileNameTold,
       u"report",
       1,
       u"report"},
      {"a file name typed key by key: the keys before the wildcard are taken",
       1554,
       5396,
       {AgentStep::type(1554, u"a*b")},
       ok,
       kFileNameTold,
       u"a",
       1,
       u"a"},
      {"a file name with a wildcard, Enter",
       1554,
       5396,
       {AgentStep::type(1554, u"report"), AgentStep::set_text(1554, u"a*b")},
       AgentStep::enter(),
       kFileNameTold,
       u"report",
       1,
       u"report"},
      {"a folder with a wildcard",
       1767,
       4635,
       {AgentStep::type(1767, u"/srv/out"), AgentStep::set_text(1767, u"x*y")},
       ok,
       kFolderTold,
       u"/srv/out",
       1,
       u"/srv/out"},
      {"a file name taken",
       1554,
       5396,
       {AgentStep::type(1554, u"report")},
       ok,
       nullptr,
       nullptr,
       1,
       u"report"},
      {"a wildcard, then Cancel",
       1554,
       5396,
       {AgentStep::type(1554, u"report"), AgentStep::set_text(1554, u"a*b")},
       AgentStep::click(1091),
       nullptr,
       nullptr,
       2,
       nullptr},
      {"a wildcard, then Escape",
       1767,
       4635,
       {AgentStep::type(1767, u"/srv/out"), AgentStep::set_text(1767, u"x*y")},
       AgentStep::escape(),
       nullptr,
       nullptr,
       2,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open(5, 501);
    const std::u16string before = FolderItem(param_->working, c.item);
    std::vector<AgentStep> steps = c.typed;
    steps.push_back(c.close);
    if (c.shown != nullptr) {
      // The refusal: told once, the dialog open, the text last taken shown.
      steps.push_back(AgentStep::run([c](HWND dialog) {
        const auto boxes = UserAgent::instance().shown();
        ASSERT_EQ(boxes.size(), 1u);
        // Every refusal here is of the wildcard, which the message names.
        EXPECT_EQ(platform::utf16_to_utf8(boxes[0].text),
                  platform::utf16_to_utf8(std::u16string(c.told) +
                                          u"\nThese characters cannot be taken: *"));
        WCHAR shown[160] = {};
        GetWindowTextW(GetDlgItem(dialog, static_cast<int>(c.edit)), shown, 160);
        EXPECT_EQ(std::u16string(shown), c.shown);
      }));
      steps.push_back(c.close);
    }
    DialogScript script;
    script.template_id = 514;
    script.steps = steps;
    UserAgent::instance().script_dialog(script);
    Command(1065, BN_CLICKED);
    const auto dialogs = UserAgent::instance().shown_dialogs();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].errors.empty());
    EXPECT_EQ(dialogs[0].result, c.result);
    EXPECT_EQ(UserAgent::instance().shown().size(), c.told != nullptr ? 1u : 0u);
    EXPECT_EQ(FolderItem(param_->working, c.item), c.kept != nullptr ? c.kept : before);
    Close();
  }
}

TEST_F(ConfigPagesTest, BrowsedFolderGoesIntoTheFolderItem) {
  Open(26, 514);
  // The devmode's text item 290 is no folder: the browse leaves it alone.
  const std::u16string item290 = FolderItem(param_->working, 290);
  const std::string shortFolder = folder_ + "/out";
  std::string longFolder = folder_ + "/";
  while (longFolder.size() <= 130) longFolder += "long-folder-name/";
  std::filesystem::create_directories(shortFolder);
  std::filesystem::create_directories(longFolder);
  struct Case {
    const char* what;
    std::string folder;
    bool cancel;
    int answer;
    size_t boxes;
  };
  const Case cases[] = {
      {"a folder", shortFolder, false, 1, 0},
      {"cancel keeps it", "", true, 0, 0},
      {"too long: refused, the folder stays", longFolder, false, 0, 1},
  };
  const std::u16string kept = platform::utf8_to_utf16(shortFolder);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserAgent::instance().reset();
    UserAgent::instance().set_echo(false);
    platform::ChooserAgent::instance().script(
        c.cancel ? platform::ChooserAnswer::cancel(platform::ChooserKind::kFolder)
                 : platform::ChooserAnswer::folder(platform::utf8_to_utf16(c.folder)));
    EXPECT_EQ(PrintToFileBrowseFolder(&context_), c.answer);
    EXPECT_EQ(FolderItem(param_->working), kept);
    ASSERT_EQ(UserAgent::instance().shown().size(), c.boxes);
    if (c.boxes == 1) {
      EXPECT_NE(UserAgent::instance().shown()[0].text.find(u"128"), std::u16string::npos);
    }
  }
  EXPECT_EQ(Text(1767), kept);
  // The browse button runs the same choice.
  const std::string other = folder_ + "/other";
  std::filesystem::create_directories(other);
  platform::ChooserAgent::instance().script(
      platform::ChooserAnswer::folder(platform::utf8_to_utf16(other)));
  Command(1342, BN_CLICKED);
  EXPECT_EQ(FolderItem(param_->working), platform::utf8_to_utf16(other));
  EXPECT_EQ(Text(1767), platform::utf8_to_utf16(other));
  EXPECT_EQ(FolderItem(param_->working, 290), item290);
  // The edit shows the item again after a refresh of the page.
  Change({{4628, 1}});
  EXPECT_EQ(Text(1767), platform::utf8_to_utf16(other));
}

}  // namespace

namespace {

// ------------------------------------------------------ user details setup

TEST(UiDspHdrMapUserItem, KindAndSetChooseTheItem) {
  const UiUserItemMapRow rows[kUiUserItemMapRows] = {
      {0, 11, 1, 4649}, {1, 12, 7, 4650}, {0, 13, 2, 4636}, {1, 14, 3, 4651}};
  struct Case {
    const char* what;
    DWORD bits;
    WORD value;
    BYTE key;
    WORD item, kept;
    int coded;
  };
  const Case cases[] = {
      {"set 1 with kind 7", 0, 7, 1, 4650, 12, 0},
      {"kind 7 of the other set", 0, 7, 0, kUiNoItem, 0, 0},
      {"kind 0", 0, 0, 0, kUiNoItem, 0, 0},
      {"pass code in clear", 0, 2, 0, 4636, 13, 0},
      {"pass code kept coded", 0x200000, 2, 0, 4653, 13, 1},
      {"second pass code kept coded", 0x200000, 3, 1, 4652, 14, 1},
      {"unknown kind", 0x200000, 9, 1, kUiNoItem, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UiDocument document{};
    document.featureBits = c.bits;
    UiUserItemValue record{};
    WORD item = 0;
    int coded = -1;
    ASSERT_EQ(UiDspHdrMapUserItem(&document, c.value, c.key, rows, 99, &record, &item, &coded), 1);
    EXPECT_EQ(item, c.item);
    EXPECT_EQ(coded, c.coded);
    EXPECT_EQ(record.control, 5399);
    EXPECT_EQ(record.keptValue, c.kept);
    EXPECT_EQ(record.one, 1);
    EXPECT_EQ(record.value, c.value);
    EXPECT_EQ(record.storeValue, 99);
  }
  // Kind 0 counts as a kind of its own under feature bit 0x80000.
  const UiUserItemMapRow zero[kUiUserItemMapRows] = {
      {0, 5, 0, 4649}, {0, 0, 1, 4650}, {0, 0, 2, 4636}, {0, 0, 3, 4651}};
  UiDocument document{};
  document.featureBits = 0x80000;
  UiUserItemValue record{};
  WORD item = 0;
  int coded = 0;
  ASSERT_EQ(UiDspHdrMapUserItem(&document, 0, 0, zero, 0, &record, &item, &coded), 1);
  EXPECT_EQ(item, 4649);
  EXPECT_EQ(record.keptValue, 5);
  EXPECT_EQ(UiDspHdrMapUserItem(&document, 0, 0, nullptr, 0, &record, &item, &coded), 0);
}

}  // namespace
