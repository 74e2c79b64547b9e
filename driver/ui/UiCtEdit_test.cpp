#include "driver/ui/UiCtEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstFixed.h"
#include "driver/settings/constraints/CnstMsg.h"
#include "driver/settings/constraints/testing/CnstTestSupport.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelRows.h"
#include "platform/text/wide_string.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/user_agent.h"
#include "platform/ui/window.h"

namespace {

TEST(UiCtEditParse, FixedDecimalTexts) {
  struct Case {
    const char* text;
    int decimals;
    DWORD flags;
    int answer;
    LONG value;
  };
  const Case cases[] = {
      {"12.34", 2, 0, 1, 1234},
      {"12.345", 2, 0, 0, 0},  // more places than allowed
      {"12.345", 2, kUiEditLenient, 1, 1234},
      {"12.349", 2, kUiEditLenient, 1, 1234},  // cut, not rounded
      {"7.", 2, 0, 1, 700},
      {"7", 2, 0, 1, 700},
      {"7.5", 2, 0, 1, 750},
      {"1.2.3", 2, 0, 0, 0},
      {"1..", 2, 0, 0, 0},
      {".5", 2, 0, 0, 0},
      {"", 2, 0, 0, 0},
      {"a.5", 2, 0, 0, 0},
      {"1.a", 2, 0, 0, 0},
      {"1.-5", 2, 0, 0, 0},
      {"-1.5", 1, kUiEditSigned, 1, -15},
      {"2.7", 1, kUiEditSnap, 1, 25},
      {"2.3", 1, kUiEditSnap, 1, 20},
      {"2.5", 1, kUiEditSnap, 1, 25},
      {"2.0", 1, kUiEditSnap, 1, 20},
      {"2.9", 1, kUiEditSnap, 1, 25},
      {"2.78", 2, kUiEditSnap, 1, 258},
      {"5", 0, 0, 1, 5},
      {"5.1", 0, 0, 0, 0},
      {"5.1", 0, kUiEditLenient, 1, 5},
      {"21474836.48", 2, 0, 0, 0},  // beyond 32 bits once scaled
      {"21474836.47", 2, 0, 1, 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.decimals));
    LONG value = -77;
    EXPECT_EQ(UiCtEditParseDecimal(c.text, &value, c.decimals, c.flags), c.answer);
    EXPECT_EQ(value, c.answer == 1 ? c.value : -77);
  }
  LONG value = 0;
  EXPECT_EQ(UiCtEditParseDecimal(nullptr, &value, 2, 0), 0);
  EXPECT_EQ(UiCtEditParseDecimal("1", nullptr, 2, 0), 0);
  EXPECT_EQ(UiCtEditParseDecimal("1", &value, 10, 0), 0);
}

TEST(UiCtEditUnits, UnitRulesOfTheLengthItems) {
  struct Case {
    WORD item;
    BOOL inch;
    int direction;
    LONG value;
    int answer;
    LONG out;
    WORD decimals;
    bool fixed;  // the fixed-decimal flag after the rule (it starts set)
  };
  const Case cases[] = {
      // Margins: hundredths of an inch; a result of 10000 stays below it.
      {351, TRUE, kUiEditToStored, 3937, 1, 9999, 2, true},
      {354, TRUE, kUiEditToStored, 100, 1, 254, 2, true},
      {352, TRUE, kUiEditToShown, 254, 1, 100, 2, true},
      {353, FALSE, kUiEditToShown, 254, 1, 254, 1, true},
      // Whole millimetres shown in tenths of an inch, never above 19.
      {268, TRUE, kUiEditToShown, 50, 1, 19, 1, true},
      {269, TRUE, kUiEditToShown, 25, 1, 10, 1, true},
      {324, TRUE, kUiEditToStored, 19, 1, 48, 1, true},
      {268, FALSE, kUiEditToShown, 50, 1, 50, 0, false},
      {373, TRUE, kUiEditToStored, 5906, 1, 15000, 1, true},
      {373, FALSE, kUiEditToStored, 15001, 1, 15001, 0, false},
      {1826, TRUE, kUiEditToShown, 2100, 1, 827, 2, true},
      {1827, FALSE, kUiEditToShown, 2100, 1, 2100, 1, true},
      // Only the low 16 bits are a length.
      {351, TRUE, kUiEditToShown, 0x00030000 | 254, 1, 0x00030000 | 100, 2, true},
      {8, TRUE, kUiEditToShown, 254, 0, 254, 7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + (c.inch ? " in inches" : " in millimetres"));
    UiEditFormat format{kUiEditFixedDecimals | kUiEditNumeric, 7, 0};
    LONG out = -1;
    EXPECT_EQ(UiCtEditConvertUnitsFor(c.inch, c.direction, c.item, c.value, &out, &format),
              c.answer);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(format.decimalCount, c.decimals);
    EXPECT_EQ((format.flags & kUiEditFixedDecimals) != 0, c.fixed);
    EXPECT_EQ(format.flags & kUiEditNumeric, kUiEditNumeric);
  }
}

// The edit records of the tables are shared by every sheet: the rule
// changes only the sheet's own format.
TEST(UiCtEditUnits, TheSharedRecordsStayAsLoaded) {
  static constexpr UiDecimalSpec kShared = {0, 0};
  static constexpr UiEditSpec kSpec = {kUiEditNumeric | kUiEditUnits, 5, nullptr, &kShared, 0xFF};
  UiEditFormat inch = UiCtEditSpecFormat(&kSpec);
  UiEditFormat metric = UiCtEditSpecFormat(&kSpec);
  LONG out = 0;
  ASSERT_EQ(UiCtEditConvertUnitsFor(TRUE, kUiEditToShown, 351, 254, &out, &inch), 1);
  ASSERT_EQ(UiCtEditConvertUnitsFor(FALSE, kUiEditToShown, 351, 254, &out, &metric), 1);
  EXPECT_EQ(inch.decimalCount, 2);
  EXPECT_EQ(metric.decimalCount, 1);
  EXPECT_EQ(kShared.decimalCount, 0);
  EXPECT_EQ(kSpec.flags, kUiEditNumeric | kUiEditUnits);
  const UiEditFormat none = UiCtEditSpecFormat(nullptr);
  EXPECT_EQ(none.flags, 0);
  EXPECT_EQ(none.decimalCount, 0);
}

// Range messages of the settings core shown in the unit of the page whose
// edit control shows the item.
constexpr UiDecimalSpec kNoDecimals = {0, 0};
constexpr UiDecimalSpec kScaled = {0, 1};
constexpr UiEditSpec kMarginSpec = {kUiEditNumeric | kUiEditFixedDecimals | kUiEditUnits, 5,
                                    nullptr, &kNoDecimals, 0xFF};
constexpr UiEditSpec kGammaSpec = {kUiEditNumeric | kUiEditUnits, 3, nullptr, &kScaled, 0xFF};
constexpr UiEditSpec kZoomSpec = {kUiEditNumeric, 3, nullptr, &kNoDecimals, 0xFF};
constexpr const UiEditSpec* kMarginExtra = &kMarginSpec;
constexpr const UiEditSpec* kGammaExtra = &kGammaSpec;
constexpr const UiEditSpec* kZoomExtra = &kZoomSpec;
constexpr UiCtrlItemRef kMargin[] = {{351, 0}};
constexpr UiCtrlItemRef kGamma[] = {{268, 0}};
constexpr UiCtrlItemRef kZoom[] = {{263, 0}};
constexpr UiCtrlRow Edit(DWORD id, const UiCtrlItemRef* items, const UiEditSpec* const* extra) {
  return UiCtrlRow{id, 1, items, UICT_EDIT, nullptr, extra, kUiNoControl, kUiNoControl, nullptr};
}
constexpr UiCtrlRow kRows[] = {Edit(1200, kMargin, &kMarginExtra), Edit(1201, kGamma, &kGammaExtra),
                               Edit(1202, kZoom, &kZoomExtra)};
constexpr UiCtrlTable kTable = {kRows, 3, 1000, nullptr, 0};
constexpr UiCtrlTable kEmptyTable = {nullptr, 0, 1000, nullptr, 0};
constexpr UiPageDef kDefs[] = {{0, &kTable, nullptr}, {1, &kEmptyTable, nullptr}};

class UiCtEditRangeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(UiSetDatAlloc(&pair_), 1);
    UiDocument document{};
    document.currentSlot = 0;
    param_ = UiLParamCreate(nullptr, &document, &pair_, nullptr);
    ASSERT_NE(param_, nullptr);
    ASSERT_EQ(UiDataCreateTables(&param_->document, kDefs, 2), 1);
    page_ =
        std::make_unique<ui_test::ModelPage>(param_, std::initializer_list<platform::DialogItem>{});
    loose_ = std::make_unique<ui_test::ModelPage>(nullptr,
                                                  std::initializer_list<platform::DialogItem>{});
    st_.Set(1281, 1);
  }
  void TearDown() override {
    page_.reset();
    loose_.reset();
    if (param_ != nullptr) {
      UiDataFreeTables(&param_->document);
      UiLParamFree(param_);
    }
    UiSetDatFree(&pair_);
    CnstSetRangeDisplayProvider(nullptr);
  }
  // The range check of `item` with `value`; the box shown, or "<none>".
  WORD Check(HWND window, WORD item, LONGLONG value, std::u16string* box) {
    cnst_test::Agent agent;
    ULONGLONG slot = static_cast<ULONGLONG>(value);
    const CnstItemValue iv{item, static_cast<WORD>(item == 351 ? 5 : 3), &slot};
    const WORD answer = CnstCheckRange(window, &ctx_, &iv, nullptr, nullptr, nullptr);
    *box = agent.shown().empty() ? u"<none>" : agent.shown().back().text;
    return answer;
  }

  cnst_test::Resources resources_;
  cnst_test::Model model_;
  cnst_test::Settings st_;
  CnstContext ctx_ = st_.ctx(model_.ddd());
  UiSetDat pair_{};
  UiSheetParam* param_ = nullptr;
  std::unique_ptr<ui_test::ModelPage> page_;
  std::unique_ptr<ui_test::ModelPage> loose_;
};

TEST_F(UiCtEditRangeTest, BoundsShowInThePagesUnit) {
  // Item 351 lies between 42 and 2000 tenths of a millimetre, 268 between
  // 10 and 30, 263 between 25 and 400.
  struct Case {
    const char* what;
    SHORT units;
    WORD item;
    LONGLONG value;
    const char16_t* box;
  };
  const Case cases[] = {
      {"margin on an inch page", 1, 351, 3000, u"Left Margin must lie between 0.17 and 7.87."},
      {"margin on a millimetre page", 0, 351, 3000, u"Left Margin must lie between 4.2 and 200.0."},
      {"gamma on an inch page", 1, 268, 31, u"Gamma must lie between 0.0 and 1.9."},
      {"gamma on a millimetre page", 0, 268, 31, u"Gamma must lie between 1 and 3."},
      {"zoom", 1, 263, 401, u"Zoom must lie between 25 and 400."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    param_->document.unitsFlag = c.units;
    std::u16string box;
    EXPECT_EQ(Check(page_->get(), c.item, c.value, &box), 3);
    EXPECT_EQ(box, c.box);
  }
}

TEST_F(UiCtEditRangeTest, PageDataDecidesWhetherMarginsAreChecked) {
  std::u16string box;
  // A window without page data: the margin is not checked at all.
  EXPECT_EQ(Check(loose_->get(), 351, 3000, &box), 1);
  EXPECT_EQ(box, u"<none>");
  EXPECT_EQ(Check(loose_->get(), 351, 100, &box), 1);
  EXPECT_EQ(st_.Get(351), 0);
  // A page without the edit row: no message, answer 1.
  param_->document.currentSlot = 1;
  EXPECT_EQ(Check(page_->get(), 351, 3000, &box), 1);
  EXPECT_EQ(box, u"<none>");
  EXPECT_EQ(Check(page_->get(), 268, 31, &box), 1);
  // Inside the range on the page: written.
  param_->document.currentSlot = 0;
  EXPECT_EQ(Check(page_->get(), 351, 100, &box), 4);
  EXPECT_EQ(st_.Get(351), 100);
  // Without the provider the core's own whole-number display stays.
  CnstSetRangeDisplayProvider(nullptr);
  EXPECT_EQ(Check(loose_->get(), 351, 3000, &box), 3);
  EXPECT_EQ(box, u"Left Margin must lie between 42 and 2000.");
}

// The edit control on a page of the sample model: item 11 (scale, 25 to
// 400) as a number, item 297 as a live text of at most 8 characters.
constexpr UiCtrlItemRef kScale[] = {{11, kUiCheckEveryValue | kUiCheckCurrentValue}};
constexpr UiCtrlItemRef kText[] = {{297, 0}};
constexpr UiEditSpec kScaleSpec = {kUiEditNumeric, 4, nullptr, &kNoDecimals, 0xFF};
constexpr UiEditSpec kTextSpec = {kUiEditLiveText | kUiEditLenient, 8, nullptr, nullptr, 0x35};
constexpr const UiEditSpec* kScaleExtra = &kScaleSpec;
constexpr const UiEditSpec* kTextExtra = &kTextSpec;
constexpr UiCharClass kNameClasses = {nullptr, nullptr, nullptr, nullptr, 445};
constexpr UiEditSpec kNameSpec = {kUiEditLiveText, 8, &kNameClasses, nullptr, 0xFF};
constexpr const UiEditSpec* kNameExtra = &kNameSpec;
// A pass code kept coded, and a field of small letters and digits without "x".
constexpr UiEditSpec kCodeSpec = {kUiEditLiveText | kUiEditScrambled | kUiEditLenient, 6, nullptr,
                                  nullptr, 0xFF};
constexpr const UiEditSpec* kCodeExtra = &kCodeSpec;
constexpr UiComByteRange kLowerAndDigits[] = {{'a', 'z'}, {'0', '9'}, {0, 0}};
constexpr UiComPairRange kNoPairs[] = {{0, 0}};
constexpr BYTE kNoX[] = {'x', 0};
constexpr UiCharClass kLowerClasses = {kLowerAndDigits, kNoPairs, kNoX, nullptr, 445};
constexpr UiEditSpec kLowerSpec = {0, 8, &kLowerClasses, nullptr, 0xFF};
constexpr const UiEditSpec* kLowerExtra = &kLowerSpec;
constexpr UiCtrlRow kEditRows[] = {Edit(1300, kScale, &kScaleExtra), Edit(1301, kText, &kTextExtra),
                                   Edit(1343, kText, &kNameExtra), Edit(1302, kText, &kCodeExtra),
                                   Edit(1303, kText, &kLowerExtra)};
constexpr LONG kEditRowCount = 5;
constexpr UiCtrlTable kEditTable = {kEditRows, kEditRowCount, 1000, nullptr, 0};
const UiCtrlRow& kScaleRow = kEditRows[0];
const UiCtrlRow& kTextRow = kEditRows[1];
const UiCtrlRow& kNameRow = kEditRows[2];
const UiCtrlRow& kCodeRow = kEditRows[3];
const UiCtrlRow& kLowerRow = kEditRows[4];

class UiCtEditControlTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    OpenPage(&kEditTable, {platform::testing::item(1300, u"Edit", u"", 0),
                           platform::testing::item(1301, u"Edit", u"", 0),
                           platform::testing::item(1343, u"Edit", u"", 0),
                           platform::testing::item(1302, u"Edit", u"", 0),
                           platform::testing::item(1303, u"Edit", u"", 0),
                           platform::testing::item(IDCANCEL, u"Button", u"Cancel", 0)});
    Set(param_->working, 11, 25);
    Store297(u"Memo");
    NotifyAll(PSN_SETACTIVE);
  }
  void TearDown() override {
    for (const UiCtrlRow& row : kEditRows) UiCtEditDropKept(&context_, &row);
    ClosePage();
    ModelSheet::TearDown();
  }
  std::u16string Stored297() {
    WORD type = 0;
    DWORD size = 0;
    const char16_t* text = nullptr;
    EXPECT_EQ(
        ItemGetValue(297, param_->working.settings, param_->working.device, &type, &size, &text),
        kItemOk);
    return text != nullptr ? text : u"<null>";
  }
  void Store297(const char16_t* text) {
    ASSERT_EQ(ItemSetValue(297, param_->working.settings, param_->working.device, kItemTypeText, 66,
                           &text),
              kItemOk);
    Reload();
  }
  void Type(const UiCtrlRow& row, const char16_t* text) {
    SetWindowTextW(GetDlgItem(page(), static_cast<int>(row.controlId)), text);
  }
  std::u16string Shown(const UiCtrlRow& row) { return Text(static_cast<int>(row.controlId)); }
  size_t Boxes() const { return platform::UserAgent::instance().shown().size(); }
};

TEST_F(UiCtEditControlTest, FocusLossCommitsANumberOrShowsTheValueAgain) {
  // Item 11 of the sample model is a scale from 25 to 400, set to 25.
  EXPECT_EQ(Shown(kScaleRow), u"25");
  struct Case {
    const char16_t* typed;
    LONGLONG stored;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"400", 400, u"400"},   {u"1x", 400, u"400"},  // not a number
      {u"99999", 400, u"400"},                        // longer than the limit
      {u"401", 400, u"400"},                          // outside the item's range
      {u"80", 80, u"80"},      {u"25", 25, u"25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.typed));
    Type(kScaleRow, c.typed);
    EXPECT_EQ(Command(kScaleRow, EN_KILLFOCUS), 0);
    EXPECT_EQ(Get(param_->working, 11), c.stored);
    // The control shows the stored value, whatever was typed.
    EXPECT_EQ(Shown(kScaleRow), c.shown);
  }
  // A disabled control commits nothing.
  EnableWindow(GetDlgItem(page(), 1300), FALSE);
  Type(kScaleRow, u"400");
  EXPECT_EQ(UiCtEditCommit(&context_, WM_COMMAND, &kScaleRow, &kScaleSpec, TRUE), kUiChangeSame);
  EXPECT_EQ(Get(param_->working, 11), 25);
}

TEST_F(UiCtEditControlTest, FocusLossDuringASpinStepCommitsNothing) {
  UiEditKept* kept = UiCtEditGetKept(&context_, &kScaleRow);
  ASSERT_NE(kept, nullptr);
  kept->spinStepping = 1;
  Type(kScaleRow, u"400");
  EXPECT_EQ(Command(kScaleRow, EN_KILLFOCUS), 1);
  EXPECT_EQ(Get(param_->working, 11), 25);
  kept->spinStepping = 0;
  EXPECT_EQ(Command(kScaleRow, EN_KILLFOCUS), 0);
  EXPECT_EQ(Get(param_->working, 11), 400);
  // Without a kept record (the page is not active) nothing is committed.
  ASSERT_EQ(UiCtEditDropKept(&context_, &kScaleRow), 1);
  Type(kScaleRow, u"25");
  EXPECT_EQ(Command(kScaleRow, EN_KILLFOCUS), 1);
  EXPECT_EQ(Get(param_->working, 11), 400);
}

TEST_F(UiCtEditControlTest, LeavingThePageValidatesUnlessCancelRuns) {
  // A cancel button runs: no validation, the page may go.
  Type(kScaleRow, u"1x");
  UiCtxSetValue(&context_, kUiButtonCancel);
  EXPECT_EQ(Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_KILLACTIVE)), 0);
  EXPECT_EQ(Shown(kScaleRow), u"1x");
  EXPECT_EQ(UiCtEditGetKept(&context_, &kScaleRow), nullptr);
  // Otherwise a refused text keeps the page.
  Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  UiCtxSetValue(&context_, 0);
  Type(kScaleRow, u"1x");
  EXPECT_EQ(Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_KILLACTIVE)), 1);
  EXPECT_EQ(Shown(kScaleRow), u"25");
  // A reset validates nothing.
  Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  Type(kScaleRow, u"1x");
  EXPECT_EQ(Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_RESET)), 0);
  EXPECT_EQ(Shown(kScaleRow), u"1x");
  // The query validates and commits.
  Send(kScaleRow, WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  Type(kScaleRow, u"400");
  EXPECT_EQ(Send(kScaleRow, UIM_QUERY, 0, 0), 0);
  EXPECT_EQ(Get(param_->working, 11), 400);
  // UIM_RESET shows the stored value.
  Type(kScaleRow, u"7");
  EXPECT_EQ(Send(kScaleRow, UIM_RESET, 0, 0), 0);
  EXPECT_EQ(Shown(kScaleRow), u"400");
}

TEST_F(UiCtEditControlTest, LiveTextRefusesAKeystrokePastItsLimit) {
  const UiEditKept* kept = UiCtEditGetKept(&context_, &kTextRow);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(kept->shown, nullptr);
  EXPECT_EQ(std::u16string(kept->shown), u"Memo");
  EXPECT_EQ(Shown(kTextRow), u"Memo");
  // A keystroke past the limit of 8 puts the previous text back.
  Type(kTextRow, u"Memo 2026");
  EXPECT_EQ(Command(kTextRow, EN_CHANGE), 0);
  EXPECT_EQ(Shown(kTextRow), u"Memo");
  EXPECT_EQ(std::u16string(kept->shown), u"Memo");
  // Applying drops the kept texts.
  EXPECT_EQ(Send(kTextRow, WM_NOTIFY, 0, Notify(PSN_APPLY)), 0);
  EXPECT_EQ(UiCtEditGetKept(&context_, &kTextRow), nullptr);
}

TEST_F(UiCtEditControlTest, ARefusedLiveTextShowsItsLimitMessageOnce) {
  // An empty text is refused: the limit message with the limits of the
  // control (its upper limit is the text limit for control 1343).
  Type(kNameRow, u"");
  EXPECT_EQ(UiCtEditCommit(&context_, WM_COMMAND, &kNameRow, &kNameSpec, TRUE), kUiChangeShowAgain);
  const auto shown = platform::UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u" takes 0 to 8 characters.");
  EXPECT_EQ(shown[0].caption, u"Printer Settings");
  EXPECT_EQ(Shown(kNameRow), u"Memo");
  // While the message is open a second request shows nothing.
  UiEditKept* kept = UiCtEditGetKept(&context_, &kNameRow);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->messageShown, 0u);
  kept->messageShown = 1;
  EXPECT_EQ(UiCtEditShowLimitMessage(page(), &context_, &kNameRow, 1343, &kNameSpec), 0);
  EXPECT_EQ(platform::UserAgent::instance().shown().size(), 1u);
  kept->messageShown = 0;
  // An edit without a message id shows none.
  EXPECT_EQ(UiCtEditShowLimitMessage(page(), &context_, &kTextRow, 1301, &kTextSpec), 0);
}

TEST_F(UiCtEditControlTest, ALimitMessageNamesTheCharactersRefused) {
  // The ANSI code page (932) holds no "ü" nor "ß"; the field of small
  // letters and digits takes no "x" and no capital.
  struct Case {
    const UiCtrlRow* row;
    const UiEditSpec* spec;
    const char16_t* typed;
    std::u16string message;
  };
  const Case cases[] = {
      {&kNameRow, &kNameSpec, u"Grüße",
       u" takes 0 to 8 characters.\nThese characters cannot be taken: ü ß"},
      {&kLowerRow, &kLowerSpec, u"axbXcx",
       u" takes 0 to 8 characters.\nThese characters cannot be taken: x X"},
      // Nothing refused by character: the message alone.
      {&kLowerRow, &kLowerSpec, u"abcdefghij", u" takes 0 to 8 characters."},
      {&kNameRow, &kNameSpec, u"", u" takes 0 to 8 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.typed));
    const std::size_t before = Boxes();
    Type(*c.row, c.typed);
    ASSERT_EQ(UiCtEditShowLimitMessage(page(), &context_, c.row, c.row->controlId, c.spec), 1);
    const auto shown = platform::UserAgent::instance().shown();
    ASSERT_EQ(shown.size(), before + 1);
    EXPECT_EQ(shown.back().text, c.message);
  }
}

TEST_F(UiCtEditControlTest, FocusGoingToCancelSkipsTheValidation) {
  // A refused text loses the focus: to another control it is refused and
  // told; to the Cancel button it stays as typed and nothing is told, so
  // that the press can close the sheet.
  HWND cancel = GetDlgItem(page(), IDCANCEL);
  ASSERT_NE(cancel, nullptr);
  struct Case {
    HWND to;
    std::size_t boxes;
    const char16_t* shown;
  };
  const Case cases[] = {{cancel, 0, u"Grüße"}, {GetDlgItem(page(), 1300), 1, u"Memo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to == cancel ? "to Cancel" : "to another edit");
    SetFocus(GetDlgItem(page(), 1343));
    Type(kNameRow, u"Grüße");
    const std::size_t before = Boxes();
    SetFocus(c.to);
    EXPECT_EQ(Command(kNameRow, EN_KILLFOCUS), 0);
    EXPECT_EQ(Boxes() - before, c.boxes);
    EXPECT_EQ(Shown(kNameRow), c.shown);
    EXPECT_EQ(Stored297(), u"Memo");
  }
}

TEST_F(UiCtEditControlTest, AScrambledTextIsKeptCodedAndShownPlain) {
  WCHAR* coded = nullptr;
  ASSERT_EQ(LibCodeStoredString(1, u"4711", &coded), 1);
  Store297(coded);
  // The edit is shown afresh with the coded text.
  UiCtEditDropKept(&context_, &kCodeRow);
  Send(kCodeRow, WM_NOTIFY, 0, Notify(PSN_SETACTIVE));
  EXPECT_EQ(Shown(kCodeRow), u"4711");
  UiEditKept* kept = UiCtEditGetKept(&context_, &kCodeRow);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(std::u16string(kept->stored), std::u16string(coded));
  EXPECT_EQ(std::u16string(kept->shown), u"4711");
  // A plain edit of the same item shows the stored (coded) text as it is.
  EXPECT_EQ(Send(kTextRow, UIM_RESET, 0, 0), 0);
  EXPECT_EQ(Shown(kTextRow), std::u16string(coded));
  PSMEM_FREE(coded);
  // Past the limit of 6 characters the previous text comes back.
  Type(kCodeRow, u"secrets");
  EXPECT_EQ(Command(kCodeRow, EN_CHANGE), 0);
  EXPECT_EQ(Shown(kCodeRow), u"4711");
  // A change made by another control: the kept texts take the new value.
  ASSERT_EQ(LibCodeStoredString(1, u"pin", &coded), 1);
  Store297(coded);
  UiMsgInfSetRecheck(&context_, 0, nullptr, &kTextRow);
  EXPECT_EQ(Send(kCodeRow, UIM_REFRESH, 0, 0), 0);
  EXPECT_EQ(Shown(kCodeRow), u"pin");
  EXPECT_EQ(std::u16string(kept->stored), std::u16string(coded));
  EXPECT_EQ(std::u16string(kept->shown), u"pin");
  // The edit that made the change keeps its text and caret.
  Type(kCodeRow, u"pin2");
  UiMsgInfSetRecheck(&context_, 0, nullptr, &kCodeRow);
  EXPECT_EQ(Send(kCodeRow, UIM_REFRESH, 0, 0), 0);
  EXPECT_EQ(Shown(kCodeRow), u"pin2");
  PSMEM_FREE(coded);
  // A stored text that does not decode shows nothing.
  Store297(u"abc");
  EXPECT_EQ(UiCtEditShow(&context_, &kCodeRow, &kCodeSpec), 1);
  EXPECT_EQ(Shown(kCodeRow), u"");
  // The kept texts are released with the page.
  EXPECT_EQ(Send(kCodeRow, WM_NOTIFY, 0, Notify(PSN_KILLACTIVE)), 0);
  EXPECT_EQ(UiCtEditGetKept(&context_, &kCodeRow), nullptr);
}

TEST_F(UiCtEditControlTest, ATextFieldTakesOnlyItsCharacters) {
  struct Case {
    const char16_t* typed;
    int answer;
  };
  const Case cases[] = {
      {u"abc1", 0},    {u"zz9", 0}, {u"Abc", -2},  // outside the ranges
      {u"axe", -2},                                // a forbidden byte
      {u"a b", -2},                                // a blank is no small letter
      {u"\u3042", -2},                             // no double-byte range
      {u"", -2},                                   // empty without kUiEditLenient
  };
  const UiEditFormat format = UiCtEditSpecFormat(&kLowerSpec);
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.typed));
    Type(kLowerRow, c.typed);
    WCHAR* text = nullptr;
    EXPECT_EQ(UiCtEditReadInput(&context_, &kLowerRow, nullptr, &text, &kLowerSpec, &format, TRUE),
              c.answer);
    if (c.answer == 0) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.typed);
      PSMEM_FREE(text);
    } else {
      EXPECT_EQ(text, nullptr);
    }
  }
  // Without checking the classes are not looked at.
  Type(kLowerRow, u"XYZ");
  WCHAR* text = nullptr;
  EXPECT_EQ(UiCtEditReadInput(&context_, &kLowerRow, nullptr, &text, &kLowerSpec, &format, FALSE),
            0);
  ASSERT_NE(text, nullptr);
  PSMEM_FREE(text);
  // A refused text goes back to the stored one and keeps the focus.
  Type(kLowerRow, u"Abc");
  EXPECT_EQ(UiCtEditCommit(&context_, WM_COMMAND, &kLowerRow, &kLowerSpec, TRUE),
            kUiChangeShowAgain);
  EXPECT_EQ(Shown(kLowerRow), u"Memo");
}

// A spin and a value note on item 17 of the sample model (values 1, 2 and
// 3), with the spin's partner edit.
constexpr UiCtrlItemRef kOrientation[] = {{17, kUiCheckEveryValue | kUiCheckCurrentValue}};
constexpr LONG kNoScale = 0;
constexpr LONG kNoControlId = -3;
constexpr UiCtrlRow kSpinRows[] = {
    Edit(1400, kOrientation, &kScaleExtra),
    UiCtrlRow{1401, 1, kOrientation, UICT_SPIN, nullptr, &kNoScale, kUiNoControl, kUiNoControl,
              nullptr},
    UiCtrlRow{1402, 1, kOrientation, UICT_VALUE_NOTE, nullptr, &kNoControlId, kUiNoControl,
              kUiNoControl, nullptr},
};
constexpr UiCtrlTable kSpinTable = {kSpinRows, 3, 1000, nullptr, 0};

class UiCtSpinTest : public ui_test::ModelRows {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    OpenPage(&kSpinTable, {platform::testing::item(1400, u"Edit", u"", 0),
                           platform::testing::item(1401, u"msctls_updown32", u"", 0),
                           platform::testing::item(1402, u"Static", u"", 0)});
    Set(param_->working, 17, 1);
    Reload();
    NotifyAll(PSN_SETACTIVE);
  }
  void TearDown() override {
    UiCtEditDropKept(&context_, &kSpinRows[0]);
    ClosePage();
    ModelSheet::TearDown();
  }
  LONG_PTR Scroll(LONG position) {
    const WPARAM wParam = (static_cast<WPARAM>(position & 0xFFFF) << 16) | 4;  // SB_THUMBPOSITION
    return Send(kSpinRows[1], WM_VSCROLL, wParam, reinterpret_cast<LPARAM>(Control(1401)));
  }
};

TEST_F(UiCtSpinTest, StepsMoveTheTypedValueWithinTheLimits) {
  // The range is the list's: upper limit in the low word, lower in the high.
  EXPECT_EQ(SendMessageW(Control(1401), UDM_GETRANGE, 0, 0), (1 << 16) | 3);
  EXPECT_EQ(SendMessageW(Control(1401), UDM_GETPOS, 0, 0) & 0xFFFF, 1);
  EXPECT_EQ(Text(1400), u"1");
  struct Case {
    const char* what;
    const char16_t* typed;
    LONG position;
    LONGLONG stored;
  };
  const Case cases[] = {
      {"one up", u"1", 2, 2},
      {"up again", u"2", 3, 3},
      {"past the upper limit", u"3", 4, 3},
      {"a typed value on the upper limit's position", u"1", 3, 2},
      {"a typed value outside the limits steps from the current one", u"9", 3, 3},
      {"down", u"3", 2, 2},
      {"below the lower limit", u"1", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWindowTextW(Control(1400), c.typed);
    EXPECT_EQ(Scroll(c.position), 0);
    EXPECT_EQ(Get(param_->working, 17), c.stored);
    EXPECT_EQ(Text(1400), platform::utf8_to_utf16(std::to_string(c.stored)));
    // The kept mark that holds the edit's commit is down again.
    const UiEditKept* kept = UiCtEditGetKept(&context_, &kSpinRows[0]);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->spinStepping, 0u);
  }
  // A scroll message of another control is not the spin's.
  EXPECT_EQ(Send(kSpinRows[1], WM_VSCROLL, 2u << 16, reinterpret_cast<LPARAM>(Control(1400))), 0);
  EXPECT_EQ(Get(param_->working, 17), 1);
}

TEST(UiCtSpin, ValuesTurnIntoTheStoredUnit) {
  struct Case {
    WORD item;
    BOOL inch;
    LONG scaleFlag;
    LONG shown;
    LONG stored;
  };
  const Case cases[] = {
      {17, FALSE, 0, 3, 3},   {351, TRUE, 0, 100, 254},   {351, FALSE, 0, 100, 100},
      {268, FALSE, 1, 3, 30}, {311, FALSE, 1, -45, -450}, {311, FALSE, 0, -45, -45},
      {17, FALSE, 1, 3, 3},  // an item the scale rule passes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.shown));
    EXPECT_EQ(UiCtSpinToStored(c.item, c.item == 351 ? 5 : 2, c.shown, c.inch, c.scaleFlag),
              c.stored);
  }
}

TEST_F(UiCtSpinTest, ValueNotesShowThePartAfterTheLastLineBreak) {
  struct Case {
    const char16_t* name;
    const char16_t* note;
  };
  const Case cases[] = {
      {u"Landscape", nullptr},
      {u"Landscape\nTurned", u"Turned"},
      {u"A\nB\nC", u"C"},
      {u"Ends\n", u""},
  };
  for (const Case& c : cases) {
    const WCHAR* note = UiCtNoteOfName(c.name);
    if (c.note == nullptr) {
      EXPECT_EQ(note, nullptr);
    } else {
      ASSERT_NE(note, nullptr);
      EXPECT_EQ(std::u16string(note), c.note);
    }
  }
  EXPECT_EQ(UiCtNoteOfName(nullptr), nullptr);
  // The note row follows the current value.
  EXPECT_EQ(Text(1402), u"");
  ItemValueList* list = UiDocFindValueList(page(), 17);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(std::u16string(list->entries[1].name), u"Download as Soft Font");
  const char16_t renamed[] = u"Soft font\nDownloaded!";  // as long as the name it replaces
  std::copy(renamed, renamed + 22, list->entries[1].name);
  SetWindowTextW(Control(1400), u"1");
  EXPECT_EQ(Scroll(2), 0);
  EXPECT_EQ(Get(param_->working, 17), 2);
  EXPECT_EQ(Text(1402), u"Downloaded!");
}

}  // namespace
