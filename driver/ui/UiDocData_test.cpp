/*
 * Drives the selection states, shared value lists and constraint sets behind a property page
 * against a sample printer model, and checks the answers the UiDoc, UiData, UiCtx and UiCtrl
 * functions give. The fixture opens a sheet and one page window whose controls match a constant
 * row table. A test that needs loaded rows first calls Activate, which acquires, loads, selects,
 * checks and selects again in that order. Tests then change the working settings, item states or
 * busy flag directly and watch what the functions make of it. The later tests cover short memory,
 * the three settings pairs, context getters, control nodes, keep data and the control core.
 */
#include "driver/ui/UiDocData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/testing/UiTestModelSheet.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

using platform::testing::item;
using ui_test::ModelPage;
using ui_test::ModelSheet;

// Carries both check bits, so an item with this mask takes part in a UiDataCheckRows run for
// either kind of check.
constexpr WORD kBoth = kUiCheckEveryValue | kUiCheckCurrentValue;
constexpr UiCtrlItemRef kPaper[] = {{8, kBoth}};
constexpr UiCtrlItemRef kSource[] = {{13, kBoth}};
constexpr UiCtrlItemRef kDuplex[] = {{16, kBoth}};
// Two items on one row give the selection rules a choice: index 0 is item 7 and index 1 is item
// 18.
constexpr UiCtrlItemRef kTwo[] = {{7, kBoth}, {18, kBoth}};
// The pseudo item comes first, so loading has to step past it to reach item 7. Item 7 is also on
// the row of kTwo, so its list and constraint set get users from two rows, and a page reset meets
// it twice.
constexpr UiCtrlItemRef kWithPseudo[] = {{36870, kBoth}, {7, kBoth}};

// Sets what the tests vary and leaves the remaining fields null or kUiNoControl. The count n is
// not checked against the array, so it must be kept equal to the length of items by hand.
constexpr UiCtrlRow Row(DWORD id, const UiCtrlItemRef* items, LONG n, std::int16_t type) {
  return UiCtrlRow{id, n, items, type, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr};
}

// The order matters, because the references below pick rows by position and some tests acquire
// only the first row. The ids must match the dialog items made in SetUp.
constexpr UiCtrlRow kRows[] = {
    Row(1100, kPaper, 1, UICT_COMBO_BOX),     Row(1101, kSource, 1, UICT_LIST_BOX),
    Row(1102, kDuplex, 1, UICT_COMBO_BOX),    Row(1103, kTwo, 2, UICT_COMBO_BOX),
    Row(1104, kWithPseudo, 2, UICT_LIST_BOX),
};
// Must equal the number of entries in kRows; nothing derives it.
constexpr LONG kRowCount = 5;
const UiCtrlRow& kPaperRow = kRows[0];
const UiCtrlRow& kDuplexRow = kRows[2];
const UiCtrlRow& kTwoRow = kRows[3];
const UiCtrlRow& kPseudoRow = kRows[4];

constexpr UiCtrlTable kTable = {kRows, kRowCount, 1000, nullptr, 0};
constexpr UiPageDef kDefs[] = {{0, &kTable, nullptr}};

// Values of the sample model: item 8 (paper) A4 = 9, Envelope #10 = 20;
// item 13 (source) bypass = 4; item 16 (2-sided) 1-sided = 1.
constexpr ULONGLONG kA4 = 9, kEnvelope = 20, kBypass = 4;

// Holds one sheet, one page window and a context filled for that page. Rows are not acquired by
// SetUp, so tests of the settings pairs or keep data run without any row state.
class UiDocDataTest : public ModelSheet {
 protected:
  void SetUp() override {
    ModelSheet::SetUp();
    auto& agent = platform::UserAgent::instance();
    // The user agent is one instance for the whole process. It is reset here and again in TearDown
    // so that answers scripted by one test cannot reach the next.
    agent.reset();
    agent.set_echo(false);
    param_ = MakeParam({kDefs[0]});
    ASSERT_NE(param_, nullptr);
    // The page is made for param_, and that is how functions given just the window find the sheet.
    // Control ids 1100 to 1104 pair these items with kRows.
    page_ = std::make_unique<ModelPage>(
        param_,
        std::initializer_list<platform::DialogItem>{
            item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1101, u"ListBox", u"", 0),
            item(1102, u"ComboBox", u"", CBS_DROPDOWNLIST),
            item(1103, u"ComboBox", u"", CBS_DROPDOWNLIST), item(1104, u"ListBox", u"", 0)});
    UiCtxInit(&context_, page_->get(), nullptr, 0, 0);
  }
  // Goes in the reverse order of SetUp: the context is cleared while its page window still exists,
  // and the page goes before the base class tears down the sheet it belongs to. Rows that a test
  // leaves acquired are not released here.
  void TearDown() override {
    UiCtxClear(&context_);
    page_.reset();
    platform::UserAgent::instance().reset();
    ModelSheet::TearDown();
  }
  // Builds, loads, checks and selects as a page that becomes active.
  void Activate() {
    // The states must exist before values can be loaded into them. A failing ASSERT leaves just
    // this helper and the calling test runs on, so later failures may merely follow from the first
    // one.
    ASSERT_EQ(UiDataAcquireRows(page(), &context_, param_, kRows, kRowCount), 1);
    ASSERT_EQ(UiDataLoadRowValues(&context_, kRows, kRowCount), 1);
    // Gives the rows a current item before the checks run. The second call below is needed because
    // the checks can disable or hide an item that was chosen here.
    ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
    ASSERT_EQ(UiDataCheckRows(&context_, kRows, kRowCount, kUiCheckEveryValue), 1);
    ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
  }
  HWND page() const { return page_->get(); }

  // The fixture does not free the sheet itself; that is left to the base class.
  UiSheetParam* param_ = nullptr;
  std::unique_ptr<ModelPage> page_;
  UiCtrlContext context_{};
};

TEST_F(UiDocDataTest, RowsLoadTheWorkingValuesAndShareValueLists) {
  Activate();
  const UiItemEntry* paper = UiDocGetSelEntry(page(), &kPaperRow);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->itemId, 8);
  EXPECT_EQ(paper->value, kA4);
  const ItemValueList* list = UiDocFindValueList(page(), 8);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(UiDocListUse(list), UiListUse::kValues);
  // The entry holds a position as well as the value: the value 9 stands at position 0 of the list.
  EXPECT_EQ(paper->valueIndex, UiValueListFindValue(list, &kA4, paper->valueType));
  EXPECT_EQ(paper->valueIndex, 0);
  EXPECT_EQ(UiDocGetSelValue(page(), &kPaperRow), 0);
  // A set has one result per value of the list, so a value index also addresses its constraint
  // result.
  EXPECT_EQ(UiDocFindConstraintSet(page(), 8)->valueCount, list->count);

  // A second page of the sheet shares the list; releasing one page leaves
  // it to the other.
  ModelPage other(param_, {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST)});
  UiCtrlContext second{};
  UiCtxInit(&second, other.get(), nullptr, 0, 0);
  // Acquires just the paper row, so item 8 now has a user on both pages while the other lists keep
  // those of the first page.
  ASSERT_EQ(UiDataAcquireRows(other.get(), &second, param_, kRows, 1), 1);
  EXPECT_EQ(UiDocFindValueList(other.get(), 8), list);
  // Takes item 8 from two users to one. The entries lie in the state's block, so the pointer paper
  // is dead from here on, while list stays valid through the second page.
  ASSERT_EQ(UiDataReleaseRows(page(), param_, kRows, kRowCount), 1);
  EXPECT_EQ(UiDocFindValueList(other.get(), 8), list);
  EXPECT_NE(UiDocFindConstraintSet(other.get(), 8), nullptr);
  EXPECT_EQ(UiDocGetItemState(page(), &kPaperRow), nullptr);
  EXPECT_NE(UiDocGetItemState(other.get(), &kPaperRow), nullptr);
  // Takes the last user away, which frees the list and the set. The two lookups that follow can
  // therefore expect null.
  ASSERT_EQ(UiDataReleaseRows(other.get(), param_, kRows, 1), 1);
  EXPECT_EQ(UiDocFindValueList(other.get(), 8), nullptr);
  EXPECT_EQ(UiDocFindConstraintSet(other.get(), 8), nullptr);
}

// The selection rules, with the states set as the checks would.
TEST_F(UiDocDataTest, SelectionFollowsTheConstraintStates) {
  Activate();
  struct Case {
    const char* name;
    LONG state7, state18;
    LONG index;
  };
  const Case cases[] = {
      {"both available: the first", 0, 0, 0},
      {"first hidden: the second", 6, 0, 1},
      {"first disabled: the second", 1, 0, 1},
      {"both hidden: none", 6, 6, kUiNoCurrent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UiItemState* state = UiDocGetItemState(page(), &kTwoRow);
    ASSERT_NE(state, nullptr);
    // Drops the result of the case before, so that the index found comes from the states of this
    // case.
    state->current = kUiNoCurrent;
    UiDocSetListState(page(), 7, static_cast<WORD>(c.state7));
    UiDocSetListState(page(), 18, static_cast<WORD>(c.state18));
    // Runs over all the rows, and the state of item 7 counts for both rows that carry it, since
    // constraint sets belong to the sheet and not to a row.
    ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
    EXPECT_EQ(UiDocGetSelIndex(page(), &kTwoRow), c.index);
    if (c.index == kUiNoCurrent) {
      // Without a current entry the getters answer null, -1 and 0, so callers must test for these
      // before using the result.
      EXPECT_EQ(UiDocGetSelEntry(page(), &kTwoRow), nullptr);
      EXPECT_EQ(UiDocGetSelValue(page(), &kTwoRow), -1);
      EXPECT_EQ(UiDocGetSelItemId(page(), &kTwoRow), 0);
    }
  }
  // A current item that becomes hidden is given up; a one-item row keeps
  // index 0 even when its item is hidden.
  UiDocSetListState(page(), 7, 0);
  UiDocSetListState(page(), 18, 0);
  // Item 18 is made current and then hidden. Item 7 is available, so the row falls back from index
  // 1 to 0.
  ASSERT_EQ(UiDocSetSelIndex(page(), &kTwoRow, 1), 1);
  UiDocSetListState(page(), 18, 6);
  ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
  EXPECT_EQ(UiDocGetSelIndex(page(), &kTwoRow), 0);
  UiDocSetListState(page(), 8, 6);
  ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
  // UiDocGetSelIndex answers 0 for any one-item row, so a caller has to ask for the item's state
  // to learn that it is hidden.
  EXPECT_EQ(UiDocGetSelIndex(page(), &kPaperRow), 0);
  // A list box keeps a current item that is only disabled.
  UiDocSetListState(page(), 7, 1);
  // Index 1 of this row is item 7, which was just disabled; index 0 is the pseudo item.
  ASSERT_EQ(UiDocSetSelIndex(page(), &kPseudoRow, 1), 1);
  ASSERT_EQ(UiDataSyncSelections(&context_, kRows, kRowCount), 1);
  EXPECT_EQ(UiDocGetSelIndex(page(), &kPseudoRow), 1);
  // Indexes outside the row are refused.
  EXPECT_EQ(UiDocSetSelIndex(page(), &kTwoRow, 2), 0);
  EXPECT_EQ(UiDocSetSelIndex(page(), &kTwoRow, -1), 0);
  // A missing row answers -1, which differs from kUiNoCurrent (-6) for a row that has no current
  // item.
  EXPECT_EQ(UiDocGetSelIndex(page(), nullptr), -1);
}

// Pseudo items live in no setting: their entries are never read, and a
// change of one is refused.
TEST_F(UiDocDataTest, PseudoItemsNeverReachTheSettings) {
  Activate();
  const UiItemEntry* pseudo = UiDocGetRowItem(page(), &kPseudoRow, 0);
  ASSERT_NE(pseudo, nullptr);
  EXPECT_EQ(pseudo->itemId, 36870);
  EXPECT_EQ(pseudo->valueType, 0);
  EXPECT_EQ(pseudo->value, 0u);
  const UiItemEntry* orientation = UiDocGetRowItem(page(), &kPseudoRow, 1);
  ASSERT_NE(orientation, nullptr);
  // Item 7 was loaded although it follows a pseudo item, so skipping one entry does not end the
  // row.
  EXPECT_EQ(orientation->value, 1u);
  // Starts as a non-null junk pointer, so the null found afterwards proves that the refused call
  // cleared the output.
  WORD* changed = reinterpret_cast<WORD*>(1);
  ULONGLONG value = 5;
  EXPECT_EQ(
      UiDataCheckChange(&context_, &kPseudoRow, const_cast<UiItemEntry*>(pseudo), &value, &changed),
      kUiChangeFailed);
  EXPECT_EQ(changed, nullptr);
}

TEST_F(UiDocDataTest, ChangeProtocolAnswers) {
  Activate();
  // A sentinel state shows whether a check ran for the item's value.
  const LONG a4 = UiDocGetSelValue(page(), &kPaperRow);
  // 77 is none of the states normal, disabled or hidden (0, 1, 6), so a check that ran would
  // replace it.
  ASSERT_EQ(UiDocSetValueResultState(page(), 8, a4, 77), 1);

  // The same value: 3, nothing checked.
  EXPECT_EQ(UiCtrlOfferValue(&context_, &kPaperRow, &kA4), kUiChangeSame);
  EXPECT_EQ(UiDocGetValueResultState(page(), 8, a4), 77);
  EXPECT_EQ(context_.recheck, 0u);

  // A check already running: 2, nothing checked, the busy flag kept.
  param_->document.checkBusy = 1;
  EXPECT_EQ(UiCtrlOfferValue(&context_, &kPaperRow, &kEnvelope), kUiChangeShowAgain);
  // The flag belongs to the check already running. If the refused call cleared it, another change
  // could start in the middle of that check.
  EXPECT_EQ(param_->document.checkBusy, 1u);
  EXPECT_EQ(Get(param_->working, 8), 9);
  // Cleared by hand because the refused offer left it set; otherwise the offers below would answer
  // kUiChangeShowAgain too.
  param_->document.checkBusy = 0;

  // A value outside the list: -1.
  const ULONGLONG unknown = 999;
  EXPECT_EQ(UiCtrlOfferValue(&context_, &kPaperRow, &unknown), kUiChangeFailed);

  // An envelope moves the source to the bypass tray (the user confirms):
  // 1, the re-check is asked with the items written.
  platform::UserAgent::instance().script_answers({IDOK});
  // That this offer is taken also shows that the failed one before it left no busy flag behind,
  // since a set flag would give 2 here.
  EXPECT_EQ(UiCtrlOfferValue(&context_, &kPaperRow, &kEnvelope), kUiChangeMoved);
  EXPECT_EQ(platform::UserAgent::instance().script_failure(), "");  // the box was asked
  EXPECT_EQ(param_->document.checkBusy, 0u);
  EXPECT_EQ(context_.recheck, 1u);
  EXPECT_EQ(context_.row, &kPaperRow);
  EXPECT_EQ(Get(param_->working, 8), 20);
  EXPECT_EQ(Get(param_->working, 13), static_cast<LONGLONG>(kBypass));
  EXPECT_TRUE(UiCtxIsItemChanged(&context_, 13));
  // Item 18 was not written with the envelope, so the list holds the items that were written and
  // not the whole page.
  EXPECT_FALSE(UiCtxIsItemChanged(&context_, 18));
}

// The check-busy flag is the sheet's: a check running in one sheet does not
// hold up another sheet.
TEST_F(UiDocDataTest, CheckBusyBelongsToEachSheet) {
  Activate();
  // A second sheet has its own document and its own working pair, though both sheets use the same
  // constant rows.
  UiSheetParam* other = MakeParam({kDefs[0]});
  ASSERT_NE(other, nullptr);
  ModelPage otherPage(other, {item(1100, u"ComboBox", u"", CBS_DROPDOWNLIST)});
  UiCtrlContext context{};
  UiCtxInit(&context, otherPage.get(), nullptr, 0, 0);
  ASSERT_EQ(UiDataAcquireRows(otherPage.get(), &context, other, kRows, 1), 1);
  ASSERT_EQ(UiDataLoadRowValues(&context, kRows, 1), 1);
  ASSERT_EQ(UiDataSyncSelections(&context, kRows, 1), 1);
  // Marks the first sheet busy; the offer that follows goes through the context of the second
  // sheet.
  param_->document.checkBusy = 1;
  const ULONGLONG letter = 1;
  EXPECT_EQ(UiCtrlOfferValue(&context, &kPaperRow, &letter), kUiChangeMoved);
  EXPECT_EQ(Get(other->working, 8), 1);
  EXPECT_EQ(Get(param_->working, 8), 9);
  // The same row and value now go through the first sheet's context and are held up, so the flag
  // is found by way of the context's page and not the row.
  EXPECT_EQ(UiCtrlOfferValue(&context_, &kPaperRow, &letter), kUiChangeShowAgain);
  // The fixture clears just its own context, so this local one is cleared before its page goes
  // away.
  UiCtxClear(&context);
}

TEST_F(UiDocDataTest, RowLimits) {
  Activate();
  LONG low = -1, high = -1;
  // A list box of a value list: 1 .. count.
  ASSERT_EQ(UiCtxGetRowLimits(&context_, &kRows[1], &low, &high), 1);
  EXPECT_EQ(low, 1);
  // The limits are positions counted from 1, not value indexes from 0, so the upper one equals the
  // count.
  EXPECT_EQ(high, UiDocFindValueList(page(), 13)->count);
  // A combo box of an item without a fixed range keeps the caller's range.
  low = high = -1;
  ASSERT_EQ(UiCtxGetRowLimits(&context_, &kDuplexRow, &low, &high), 1);
  // The answer is 1 although the limits were not touched. Callers must therefore set low and high
  // before the call and not rely on the answer alone.
  EXPECT_EQ(low, -1);
  EXPECT_EQ(high, -1);
  EXPECT_EQ(UiCtxGetRowLimits(&context_, nullptr, &low, &high), 0);
}

// Resetting the page puts its items to their defaults and lists each
// changed item once; pseudo items are neither counted nor written.
TEST_F(UiDocDataTest, ResetPageToDefaultListsTheChangedItems) {
  Activate();
  // Both items have the default 1, so 2 and 0 differ from it. They are written after the rows were
  // loaded, whose entries still hold the old values, so the reset has to look at the settings it
  // is given.
  Set(param_->working, 7, 2);
  Set(param_->working, 18, 0);
  LONG count = -1;
  WORD* changed = nullptr;
  ASSERT_EQ(UiDocMngResetPageToDefault(&context_, param_->working.settings, param_->working.device,
                                       &count, &changed),
            1);
  ASSERT_NE(changed, nullptr);
  std::vector<WORD> ids;
  // The list ends with a 0 id, and the caller frees it with PSMEM_FREE.
  for (const WORD* p = changed; *p != 0; ++p) ids.push_back(*p);
  PSMEM_FREE(changed);
  // Item 7 comes up again in the last row, but by then it is at its default, so it is not listed a
  // second time.
  EXPECT_EQ(ids, (std::vector<WORD>{7, 18}));
  EXPECT_EQ(Get(param_->working, 7), 1);
  EXPECT_EQ(Get(param_->working, 18), 1);
  LONG counted = 0;
  // With reset FALSE this just counts, so no list is needed. The count bounds the list of a real
  // reset: 6 items need room for 7 ids with the closing 0.
  ASSERT_EQ(UiDataResetRowsToDefault(&context_, param_->working.settings, param_->working.device,
                                     &counted, nullptr, FALSE),
            1);
  EXPECT_EQ(counted, 6);  // 8, 13, 16, 7, 18 and 7 again; not 36870
}

// Short memory while a page is built or a sheet opens: a clean failure that
// leaves no block behind and no user on a shared list.
TEST_F(UiDocDataTest, ShortMemoryLeavesNothingBehind) {
  // Each round lets a few more allocations through, so the failure moves on to a later step of the
  // build until one round succeeds and ends the loop.
  for (long grant = 0; grant < 400; ++grant) {
    SCOPED_TRACE(grant);
    const LONG live = PsMemLiveCount();
    PsMemFailAfterForTest(grant);
    const int built = UiDataAcquireRows(page(), &context_, param_, kRows, kRowCount);
    // Lifts the limit before anything is checked or released, so that only the build itself runs
    // short of memory.
    PsMemFailAfterForTest(-1);
    if (built == 1) {
      ASSERT_EQ(UiDataReleaseRows(page(), param_, kRows, kRowCount), 1);
      // Built lists were freed with their last user; the lists' own list
      // and the sheet's lists of states and sets remain until the end.
      EXPECT_LE(PsMemLiveCount(), live + 6);
      break;
    }
    EXPECT_LE(PsMemLiveCount(), live + 6);
    // A state left over would also spoil the next round, where creating it would answer that it
    // exists already.
    for (const UiCtrlRow& row : kRows) EXPECT_EQ(UiDocGetItemState(page(), &row), nullptr);
    // A shared list goes away with its last user, so null here shows that the failed build gave
    // back the users it had added.
    EXPECT_EQ(UiDocFindValueList(page(), 8), nullptr);
    EXPECT_EQ(UiDocFindConstraintSet(page(), 8), nullptr);
  }
  UiSetDat pair{settings_.get(), device_.get()};
  for (long grant = 0; grant < 6; ++grant) {
    SCOPED_TRACE(grant);
    const LONG live = PsMemLiveCount();
    PsMemFailAfterForTest(grant);
    UiSheetParam* param = UiLParamCreate(nullptr, nullptr, &pair, &pair);
    PsMemFailAfterForTest(-1);
    if (param != nullptr) {
      // The sheet was opened with an applied pair, so a successful open must have it. An open that
      // lost the pair to short memory has to fail instead.
      EXPECT_EQ(UiSetDatValid(&param->applied), true);
      UiLParamFree(param);
    }
    // The count must match exactly here, unlike for the rows above, since after a failed open or
    // UiLParamFree nothing of the sheet remains.
    EXPECT_EQ(PsMemLiveCount(), live);
  }
}

// The settings pairs: the initial pair stays as the sheet opened, the
// applied pair is made at the first apply, and the working pair goes back
// to the applied one (or the initial one).
TEST_F(UiDocDataTest, SettingsPairsOfTheSheet) {
  EXPECT_EQ(Get(param_->initial, 7), 1);
  EXPECT_FALSE(UiSetDatValid(&param_->applied));
  Set(param_->working, 7, 2);
  EXPECT_EQ(Get(param_->initial, 7), 1);
  ASSERT_EQ(UiLParamRestoreWorking(param_, FALSE), 1);  // no applied pair: the initial one
  EXPECT_EQ(Get(param_->working, 7), 1);
  Set(param_->working, 7, 2);
  ASSERT_EQ(UiLParamSaveApplied(param_), 1);
  // Made after the applied pair was saved with item 7 at 2 and item 18 at 1. Going back therefore
  // keeps the 2 and undoes this 0.
  Set(param_->working, 18, 0);
  ASSERT_EQ(UiLParamRestoreWorking(param_, FALSE), 1);
  EXPECT_EQ(Get(param_->working, 7), 2);
  EXPECT_EQ(Get(param_->working, 18), 1);
  // TRUE goes back to the initial pair even though an applied pair exists, so item 7 returns from
  // 2 to 1.
  ASSERT_EQ(UiLParamRestoreWorking(param_, TRUE), 1);
  EXPECT_EQ(Get(param_->working, 7), 1);

  void* settings = nullptr;
  void* device = nullptr;
  EXPECT_EQ(UiGetInitialSettings(page(), &settings, &device), 1);
  // The getter hands out the sheet's own pointers, not copies, so the caller must not free them.
  EXPECT_EQ(settings, param_->initial.settings);
  EXPECT_EQ(device, param_->initial.device);
  EXPECT_EQ(UiGetWorkingSettings(nullptr, &settings, &device), 0);
  // The variable still held the pointer from the call before, so null shows that a failing getter
  // clears its outputs.
  EXPECT_EQ(settings, nullptr);
  // A pair with just one of its halves counts as invalid, and both opening a sheet and copying
  // refuse it.
  UiSetDat invalid{settings_.get(), nullptr};
  EXPECT_EQ(UiLParamCreate(nullptr, nullptr, &invalid, nullptr), nullptr);
  EXPECT_EQ(UiSetDatCopy(&invalid, &param_->working), 0);
}

TEST_F(UiDocDataTest, ContextGettersAnswerForAMissingContext) {
  EXPECT_EQ(UiCtxGetMessage(nullptr), -1);
  EXPECT_EQ(UiCtxGetPageSlot(nullptr), kUiNoSlot);
  EXPECT_EQ(UiCtxGetWindow(nullptr), nullptr);
  EXPECT_EQ(UiCtxGetDdd(nullptr), nullptr);
  EXPECT_EQ(UiCtxGetValue(nullptr), -1);
  EXPECT_EQ(UiCtxGetEditable(nullptr), 0u);
  EXPECT_FALSE(UiCtxIsItemChanged(nullptr, 8));
  UiSetDat pair{};
  EXPECT_EQ(UiCtxGetSetDat(nullptr, &pair), 0);
  // A filled context names the page's sheet.
  EXPECT_EQ(UiCtxGetDdd(&context_), instance_);
  EXPECT_EQ(UiCtxGetEditable(&context_), 1u);
  ASSERT_EQ(UiCtxGetSetDat(&context_, &pair), 1);
  EXPECT_EQ(pair.settings, param_->working.settings);
  // The re-check request takes over its list and frees the one before.
  auto* list = static_cast<WORD*>(PSMEM_ALLOC(2 * sizeof(WORD)));
  list[0] = 13;
  list[1] = 0;
  UiMsgInfSetRecheck(&context_, 1, list, &kPaperRow);
  auto* next = static_cast<WORD*>(PSMEM_ALLOC(2 * sizeof(WORD)));
  next[0] = 16;
  next[1] = 0;
  UiMsgInfSetRecheck(&context_, 1, next, &kPaperRow);
  EXPECT_TRUE(UiCtxIsItemChanged(&context_, 16));
  // The second request replaces the first list and does not add to it, so item 13 is no longer
  // reported.
  EXPECT_FALSE(UiCtxIsItemChanged(&context_, 13));
  EXPECT_EQ(UiCtxGetRecheck(&context_), 1u);
  EXPECT_EQ(UiCtxGetRow(&context_), &kPaperRow);
}

TEST_F(UiDocDataTest, ControlNodesOwnTheirObjects) {
  // Null objects are accepted, so a node can carry just its two values.
  EXPECT_EQ(UiDataAddCtrlNode(page(), 1100, nullptr, nullptr, 3, 4), 1);
  EXPECT_EQ(UiDataAddCtrlNode(page(), 1101, nullptr, nullptr, 5, 6), 1);
  ASSERT_NE(UiDataFindCtrlNode(page(), 1100), nullptr);
  EXPECT_EQ(UiDataFindCtrlNode(page(), 1100)->value2, 4);
  EXPECT_EQ(UiDataRemoveCtrlNode(page(), 1100), 1);
  EXPECT_EQ(UiDataFindCtrlNode(page(), 1100), nullptr);
  EXPECT_EQ(UiDataRemoveCtrlNode(page(), 1100), 0);
  EXPECT_NE(UiDataFindCtrlNode(page(), 1101), nullptr);  // freed with the sheet
  UiDataSetPreviewFlag(page(), 3);
  EXPECT_EQ(param_->document.previewWord, 3);
  UiDataSetApplyDone(page(), 1);
  EXPECT_EQ(UiDataGetApplyDone(page()), 1u);
}

TEST_F(UiDocDataTest, KeepDataKeepsTheFirstRecord) {
  // The records point at locals, which works because the keep-data lists store the pointer and
  // leave the data to the caller.
  int first = 1, second = 2;
  EXPECT_EQ(UiKeepDataGetList(0, page()), nullptr);
  EXPECT_EQ(UiKeepDataAdd(0, page(), 1100, 7, &first), 0);
  // The answer 2 means that second was not stored, so a caller with allocated data still has to
  // free it.
  EXPECT_EQ(UiKeepDataAdd(0, page(), 1100, 7, &second), 2);
  EXPECT_EQ(UiKeepDataFind(0, page(), 1100, 7), &first);
  EXPECT_EQ(UiKeepDataAdd(1, page(), 1100, 7, &second), 0);  // kinds are apart
  EXPECT_EQ(UiKeepDataFind(1, page(), 1100, 7), &second);
  // The kinds run from 0 to 2, so 3 is refused.
  EXPECT_EQ(UiKeepDataAdd(3, page(), 1, 1, &first), -1);
  EXPECT_EQ(UiKeepDataAdd(0, nullptr, 1, 1, &first), -1);
  EXPECT_EQ(UiKeepDataRemove(0, page(), 1100, 7), 1);
  EXPECT_EQ(UiKeepDataFind(0, page(), 1100, 7), nullptr);
  EXPECT_EQ(UiKeepDataRemove(0, page(), 1100, 7), 0);
}

// ---------------------------------------------------------- control core

TEST_F(UiDocDataTest, ControlsShowTheStateOfTheirItem) {
  struct Case {
    LONG state;
    bool visible, enabled;
  };
  // State 3 is not one of the named states and shows the control enabled, just as state 0 does.
  const Case cases[] = {{0, true, true}, {1, true, false}, {6, false, false}, {3, true, true}};
  HWND control = GetDlgItem(page(), 1102);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    // Puts the control into the opposite condition first, so that the expectations fail if the
    // call does nothing.
    ShowWindow(control, c.visible ? SW_HIDE : SW_SHOW);
    EnableWindow(control, !c.enabled);
    EXPECT_EQ(UiCtrlShowByState(control, c.state), 1);
    EXPECT_EQ(IsWindowVisible(control) != FALSE, c.visible);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.enabled);
  }
  EXPECT_EQ(UiCtrlShowByState(nullptr, 0), 0);

  Activate();
  // The last case above left this control visible, so its hiding below comes from
  // UiCtrlApplyRowState.
  ASSERT_EQ(UiDocSetListState(page(), 16, kUiStateHidden), 1);
  LONG state = -2;
  EXPECT_EQ(UiCtrlApplyRowState(page(), &kDuplexRow, &state), 1);
  EXPECT_EQ(state, kUiStateHidden);
  EXPECT_FALSE(IsWindowVisible(control));
  EXPECT_EQ(UiCtrlApplyRowState(page(), nullptr, &state), 0);
  // The output is set to -1 even when the call fails, so it does not keep the state of the row
  // before.
  EXPECT_EQ(state, -1);
}

TEST_F(UiDocDataTest, ValueRecordsAndValueLists) {
  Activate();
  const UiItemEntry* entry = UiCtxGetRowEntry(&context_, &kPaperRow);
  WORD id = 0, type = 0;
  LONG size = -1;
  ULONGLONG value = 0;
  // The size output is passed as null, so a caller can leave out a field it does not need.
  ASSERT_EQ(UiItemEntryGetFields(entry, &id, &type, nullptr, &value), 1);
  EXPECT_EQ(id, 8);
  EXPECT_EQ(value, kA4);
  EXPECT_EQ(UiItemEntryGetType(entry), type);
  EXPECT_EQ(*UiItemEntryGetValue(entry), kA4);
  EXPECT_EQ(UiItemEntryGetFields(nullptr, &id, &type, &size, &value), 0);
  EXPECT_EQ(UiItemEntryGetItemId(nullptr), 0);
  EXPECT_EQ(UiItemEntryGetValue(nullptr), nullptr);

  // Numbers and texts compare by value.
  ItemValueEntry numbers[] = {{9, nullptr, nullptr, nullptr},
                              {1, nullptr, nullptr, nullptr},
                              {8, nullptr, nullptr, nullptr}};
  const ItemValueList numberList{8, nullptr, kItemListEnumeration, 2, 3, numbers};
  const WCHAR first[] = u"Tray", second[] = u"Bypass";
  ItemValueEntry texts[] = {{reinterpret_cast<ULONGLONG>(first), nullptr, nullptr, nullptr},
                            {reinterpret_cast<ULONGLONG>(second), nullptr, nullptr, nullptr}};
  const ItemValueList textList{9, nullptr, kItemListEnumeration, 6, 2, texts};
  // A separate array with the same text as the second entry. Comparing addresses would miss it, so
  // finding index 1 proves that the characters are compared.
  const WCHAR sought[] = u"Bypass";
  const ULONGLONG textSlot = reinterpret_cast<ULONGLONG>(sought);
  struct Case {
    const ItemValueList* list;
    ULONGLONG value;
    WORD type;
    LONG index;
  };
  const Case cases[] = {{&numberList, 8, 2, 2},
                        {&numberList, 9, 2, 0},
                        {&numberList, 7, 2, -1},
                        {&textList, textSlot, 6, 1},
                        {nullptr, 8, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(UiValueListFindValue(c.list, &c.value, c.type), c.index);
  }
  EXPECT_EQ(UiValueListFindValue(&numberList, nullptr, 2), -1);
}

// A state row checks its item itself: 2-sided printing is shown disabled
// without the duplex unit.
TEST_F(UiDocDataTest, StateRowsCheckTheirItemThemselves) {
  Activate();
  HWND control = GetDlgItem(page(), 1102);
  struct Case {
    LONGLONG unit;
    DWORD editable;
    LONG state;
    bool enabled;
  };
  // The first three cases disable the control and keep it disabled; the last brings the unit back
  // and must enable it again. Whether the page is editable makes no difference to the state.
  const Case cases[] = {{1, 1, 0, true}, {0, 1, 1, false}, {0, 0, 1, false}, {1, 0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.unit << " " << c.editable);
    // Goes straight into the working settings with no UiDataCheckRows afterwards, so the state
    // expected below can only come from a check made by UiCtrlFollowRowState.
    Set(param_->working, 4103, c.unit);
    context_.editable = c.editable;
    LONG state = -2;
    EXPECT_EQ(UiCtrlFollowRowState(&context_, &kDuplexRow, &state), 1);
    EXPECT_EQ(state, c.state);
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, c.enabled);
    EXPECT_TRUE(IsWindowVisible(control));
  }
  LONG state = -2;
  EXPECT_EQ(UiCtrlFollowRowState(&context_, nullptr, &state), 0);
  EXPECT_EQ(state, -1);
}

}  // namespace
