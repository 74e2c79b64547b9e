/*
 * Checks the slot arrays, the window-based lookups, the row accessors and the handler table
 * against small hand-made tables, then the library's own tables. The slot tests build an array
 * from a page list, hand it to a test sheet and ask through that sheet's page window, the same
 * path a real page takes. Outputs are often preset to odd values, so that a value left alone can
 * be told from one that was written.
 */
#include "driver/ui/UiCtrlTable.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/testing/UiTestSheet.h"

namespace {

using ui_test::TestSheetPage;

// Item 8 appears twice so that a search must prove it stops at the first. The mask 3 joins
// kUiCheckEveryValue and kUiCheckCurrentValue, 1 + 2.
constexpr UiCtrlItemRef kPaperItems[] = {{8, 3}, {7, 3}, {8, 3}};
constexpr UiCtrlItemRef kOtherItems[] = {{16, 3}};
// The first two rows share one item array and so are partners; the third is an edit with another
// array, there to be passed over. The last has neither control nor items.
constexpr UiCtrlRow kRows[] = {
    {1001, 3, kPaperItems, UICT_EDIT, nullptr, nullptr, 1002, kUiNoControl, nullptr},
    {1003, 3, kPaperItems, UICT_SPIN, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
    {1004, 1, kOtherItems, UICT_EDIT, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
    {kUiNoControl, 0, nullptr, UICT_PICTURE, nullptr, nullptr, kUiNoControl, kUiNoControl, nullptr},
};
// Both tables use the same rows but differ in row count and help id, which shows which of them a
// slot was given.
constexpr UiCtrlTable kFirst = {kRows, 4, 1200, nullptr, 0};
constexpr UiCtrlTable kSecond = {kRows, 2, 1300, nullptr, 0};

// The list dies when this returns, which is fine because the builder copies the descriptors and
// keeps no pointer into the list.
UiCtrlTable** Build(std::initializer_list<UiPageDef> defs) {
  const std::vector<UiPageDef> list(defs);
  return UiCtrTblBuildSlots(list.data(), static_cast<int>(list.size()));
}

TEST(UiCtrlTable, FirstDefinitionOfASlotSuppliesItsTable) {
  TestSheetPage sheet;
  sheet.SetSlots(Build({{2, &kFirst, nullptr},
                        {2, &kSecond, nullptr},
                        {3, &kSecond, nullptr},
                        {40, &kFirst, nullptr},  // no such slot
                        {4, nullptr, nullptr}}));
  HWND page = sheet.page();
  struct Case {
    int slot;
    LONG rows;  // -1: no table
    DWORD help;
  };
  // Slot 4 has a definition without a table, 0, 6 and 34 have no definition, and 35 and -1 lie
  // just outside the range. All of them must look alike to the caller.
  const Case cases[] = {{2, 4, 1200}, {3, 2, 1300}, {4, -1, 0},  {0, -1, 0},
                        {6, -1, 0},   {34, -1, 0},  {35, -1, 0}, {-1, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const UiCtrlRow* rows = nullptr;
    LONG count = 77;
    EXPECT_EQ(UiCtrTblGetTable(page, c.slot, &rows, &count), c.rows >= 0 ? 1 : 0);
    EXPECT_EQ(UiCtrTblGetRowCount(page, c.slot), c.rows);
    const UiCtrlTable* desc = UiCtrTblGetDesc(page, c.slot);
    if (c.rows < 0) {
      EXPECT_EQ(count, 77);  // nothing written
      EXPECT_EQ(rows, nullptr);
      EXPECT_EQ(desc, nullptr);
      EXPECT_EQ(UiCtrTblGetRows(page, c.slot), nullptr);
      EXPECT_EQ(UiCtrTblFindRow(page, c.slot, 1001), nullptr);
      continue;
    }
    EXPECT_EQ(count, c.rows);
    // The descriptor is a copy, yet its rows pointer must still be the address of the original
    // array.
    EXPECT_EQ(rows, kRows);
    ASSERT_NE(desc, nullptr);
    EXPECT_EQ(desc->helpId, c.help);
    EXPECT_EQ(UiCtrTblGetRows(page, c.slot), kRows);
  }
  EXPECT_EQ(UiCtrTblGetTable(page, 2, nullptr, nullptr), 0);  // no count slot
  LONG only = 0;                                              // rows are optional
  EXPECT_EQ(UiCtrTblGetTable(page, 2, nullptr, &only), 1);
  EXPECT_EQ(only, 4);
}

// Two sheets are built from one definition; setting the rebuild word in the first must reach
// neither the second nor the constant table.
TEST(UiCtrlTable, RebuildWordBelongsToEachSheet) {
  const UiPageDef defs[] = {{0, &kFirst, nullptr}};
  TestSheetPage one;
  TestSheetPage two;
  one.SetSlots(UiCtrTblBuildSlots(defs, 1));
  two.SetSlots(UiCtrTblBuildSlots(defs, 1));
  UiCtrlTable* first = UiCtrTblGetDesc(one.page(), 0);
  UiCtrlTable* second = UiCtrTblGetDesc(two.page(), 0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  first->rebuildRows = 1;
  EXPECT_EQ(second->rebuildRows, 0u);
  EXPECT_EQ(kFirst.rebuildRows, 0u);
  // Only the descriptors are separate; the rows behind them are shared.
  EXPECT_EQ(second->rows, first->rows);
}

TEST(UiCtrlTable, BuildingRefusesBadListsAndFreesOnce) {
  EXPECT_EQ(UiCtrTblBuildSlots(nullptr, 2), nullptr);
  EXPECT_EQ(UiCtrTblBuildSlots(nullptr, -1), nullptr);
  EXPECT_EQ(UiCtrTblFreeSlots(nullptr), 0);
  // A null list with count 0 is valid and differs from the refusals above: it gives a real array,
  // which has to be freed.
  UiCtrlTable** empty = UiCtrTblBuildSlots(nullptr, 0);
  ASSERT_NE(empty, nullptr);
  for (int slot = 0; slot < kUiSlotCount; ++slot) {
    EXPECT_EQ(empty[slot], nullptr);
  }
  EXPECT_EQ(UiCtrTblFreeSlots(empty), 1);
}

TEST(UiCtrlTable, WindowWithoutSheetHasNoTables) {
  TestSheetPage sheet;  // a sheet without slot array
  // A null window and a page without a slot array must give the same answers, so callers need not
  // tell them apart.
  for (HWND window : {HWND{nullptr}, sheet.page()}) {
    LONG count = 0;
    EXPECT_EQ(UiCtrTblGetTable(window, 0, nullptr, &count), 0);
    EXPECT_EQ(UiCtrTblGetRowCount(window, 0), -1);
    EXPECT_EQ(UiCtrTblGetDesc(window, 0), nullptr);
  }
}

TEST(UiCtrlTable, RowsFoundByControlAndPartnerByItemList) {
  TestSheetPage sheet;
  sheet.SetSlots(Build({{1, &kFirst, nullptr}}));
  HWND page = sheet.page();
  EXPECT_EQ(UiCtrTblFindRow(page, 1, 1003), &kRows[1]);
  // The id for no control is matched like any other and finds the row that only carries items.
  EXPECT_EQ(UiCtrTblFindRow(page, 1, kUiNoControl), &kRows[3]);
  EXPECT_EQ(UiCtrTblFindRow(page, 1, 999), nullptr);
  // The spin finds the edit that shares its item list, not the other edit.
  EXPECT_EQ(UiCtrTblFindPartnerInSlot(page, 1, &kRows[1], UICT_EDIT), &kRows[0]);
  // Row 2 is the only one with its item array, so there is no spin for it to find.
  EXPECT_EQ(UiCtrTblFindPartnerInSlot(page, 1, &kRows[2], UICT_SPIN), nullptr);
  EXPECT_EQ(UiCtrTblFindPartnerInSlot(page, 1, nullptr, UICT_EDIT), nullptr);
  // The row is valid but slot 2 has no table in this sheet, so the search ends before any row is
  // compared.
  EXPECT_EQ(UiCtrTblFindPartnerInSlot(page, 2, &kRows[1], UICT_EDIT), nullptr);
  // Only the slot is set, as the partner search needs nothing else from the context.
  UiCtrlContext context{};
  context.slot = 1;
  EXPECT_EQ(UiCtrTblFindPartner(&context, page, &kRows[1], UICT_EDIT), &kRows[0]);
  context.slot = kUiNoSlot;
  EXPECT_EQ(UiCtrTblFindPartner(&context, page, &kRows[1], UICT_EDIT), nullptr);
  EXPECT_EQ(UiCtrTblFindPartner(nullptr, page, &kRows[1], UICT_EDIT), nullptr);
}

TEST(UiCtrlTable, RowAccessors) {
  struct Case {
    const UiCtrlRow* row;
    WORD item;
    int found, index;
  };
  const Case cases[] = {
      {&kRows[0], 8, 1, 0},  // the first of two references
      {&kRows[0], 7, 1, 1}, {&kRows[0], 16, 0, 0}, {&kRows[3], 8, 0, 0},  // no items
      {nullptr, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // Preset to 55 because a miss must write 0 as well, unlike UiCtrTblGetTable, which leaves its
    // outputs alone.
    int index = 55;
    EXPECT_EQ(UiCtrlRowFindItem(c.row, c.item, &index), c.found);
    EXPECT_EQ(index, c.index);
  }
  DWORD id = 0;
  EXPECT_EQ(UiCtrlRowGetId(&kRows[2], &id), 1);
  EXPECT_EQ(id, 1004u);
  EXPECT_EQ(UiCtrlRowGetId(nullptr, &id), 0);
  EXPECT_EQ(UiCtrlRowGetId(&kRows[2], nullptr), 0);
  EXPECT_EQ(UiCtrlRowGetItemCount(&kRows[0]), 3);
  EXPECT_EQ(UiCtrlRowGetItemCount(nullptr), -1);
  EXPECT_EQ(UiCtrlRowGetType(&kRows[1]), UICT_SPIN);
  EXPECT_EQ(UiCtrTblGetExtra(nullptr), nullptr);
  EXPECT_EQ(UiCtrlRowAt(kRows, 2), &kRows[2]);
  EXPECT_EQ(UiCtrlRowAt(nullptr, 0), nullptr);
}

// Serves only as a non-null address for the page descriptors; no test runs it.
INT_PTR DummyProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

TEST(UiCtrlTable, PageDescriptorsAreCollectedInListOrder) {
  const UiPageDesc basic = {520, DummyProc, 0, -3, nullptr, 0};
  const UiPageDesc graphics = {505, DummyProc, 2, -3, nullptr, 0};
  // The middle definition has a table but no page, so three definitions must give two descriptors
  // with no gap between them.
  const UiPageDef defs[] = {{0, &kFirst, &basic}, {15, &kSecond, nullptr}, {2, &kFirst, &graphics}};
  int count = -1;
  const UiPageDesc** descs = UiCtrTblCollectPageDescs(defs, 3, &count);
  ASSERT_NE(descs, nullptr);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(descs[0], &basic);
  EXPECT_EQ(descs[1], &graphics);
  // Frees the array alone; the descriptors it points at are locals of this test.
  PSMEM_FREE(descs);
  // Starting at the second definition with a count of 1 leaves only the entry without a page. The
  // count, 2 from the call before, must be put back to 0.
  EXPECT_EQ(UiCtrTblCollectPageDescs(defs + 1, 1, &count), nullptr);
  EXPECT_EQ(count, 0);
  const UiPageDesc pair[] = {basic, graphics};
  EXPECT_EQ(UiPageDescAt(pair, 1), &pair[1]);
  EXPECT_EQ(UiPageDescAt(nullptr, 0), nullptr);
}

// The handler table lists types in order, never the types without a handler
// (0 and 3), and ends with a null handler; the lookup answers from it.
TEST(UiCtrlTable, TypeHandlerTableIsOrderedAndEnded) {
  // Holds the types seen in the table, so that the loop below can tell which lookups must fail.
  std::set<int> listed;
  int previous = 0;
  const UiCtrlTypeHandlerEntry* e = UiCtrlTypeHandlerTable;
  for (; e->handler != nullptr; ++e) {
    // Starting from 0 and requiring a strict rise rules out negative types and duplicates as well
    // as a wrong order.
    EXPECT_GT(e->type, previous);
    EXPECT_NE(e->type, UICT_PICTURE);
    EXPECT_NE(e->type, UICT_CUSTOM);
    EXPECT_LE(e->type, UICT_STATE);
    previous = e->type;
    listed.insert(e->type);
  }
  // Runs from one below the first type to one above the last, so unknown codes on both sides are
  // covered.
  for (std::int16_t type = -1; type <= 15; ++type) {
    SCOPED_TRACE(type);
    if (listed.count(type) == 0) {
      EXPECT_EQ(UiCtrlGetTypeHandler(type), nullptr);
    }
  }
  // The first loop left e at the end entry, so this covers exactly the entries before it. A lookup
  // must give back the handler of the same entry.
  for (const UiCtrlTypeHandlerEntry* f = UiCtrlTypeHandlerTable; f != e; ++f) {
    EXPECT_EQ(UiCtrlGetTypeHandler(f->type), f->handler);
  }
}

// The 20 slots with controls: row counts and help topics; the rest have no
// table. Every row's item list holds its count.
TEST(UiCtrlTable, LibraryTablesOfTheSlots) {
  struct Case {
    int slot;
    int rows;
    DWORD help;
  };
  // The slot, its row count and its help topic. A help value of 9999 is kUiNoHelpTopic. Adding or
  // removing a row in a library table means changing its count here.
  const Case cases[] = {{0, 34, 1000},  {1, 26, 1100},  {2, 15, 1200},  {3, 19, 1600},
                        {4, 7, 1800},   {5, 15, 1400},  {8, 4, 2300},   {9, 6, 9999},
                        {10, 10, 2400}, {14, 16, 9999}, {15, 22, 2000}, {16, 43, 1700},
                        {17, 8, 1300},  {20, 11, 9999}, {21, 6, 9999},  {22, 10, 2500},
                        {23, 12, 2600}, {24, 13, 2800}, {25, 5, 2200},  {26, 7, 2100}};
  std::vector<UiPageDef> defs;
  std::set<int> withTable;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const UiCtrlTable* table = UiCtrTblStaticTable(c.slot);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount, c.rows);
    EXPECT_EQ(table->helpId, c.help);
    EXPECT_EQ(table->rebuildRows, 0u);
    ASSERT_NE(table->rows, nullptr);
    for (int r = 0; r < table->rowCount; ++r) {
      const UiCtrlRow& row = table->rows[r];
      EXPECT_GE(row.itemCount, 0);
      // A row without items may have a null list, so the pointer is required only when the count
      // is above 0.
      if (row.itemCount > 0) {
        EXPECT_NE(row.items, nullptr);
      }
    }
    defs.push_back({static_cast<DWORD>(c.slot), table, nullptr});
    withTable.insert(c.slot);
  }
  // Goes one past each end of the slot range, so -1 and 35 must be refused along with the unused
  // slots.
  for (int slot = -1; slot <= 35; ++slot) {
    if (withTable.count(slot) == 0) {
      EXPECT_EQ(UiCtrTblStaticTable(slot), nullptr) << slot;
    }
  }
  TestSheetPage sheet;
  // The second half sends the same tables through the builder, to show that a sheet has tables in
  // exactly the slots the library does.
  sheet.SetSlots(UiCtrTblBuildSlots(defs.data(), static_cast<int>(defs.size())));
  for (int slot = 0; slot <= kUiLastSlot; ++slot) {
    SCOPED_TRACE(slot);
    const LONG rows = UiCtrTblGetRowCount(sheet.page(), slot);
    // The count is -1 for a slot without a table, so its sign alone tells whether the slot was
    // filled.
    EXPECT_EQ(rows >= 0, withTable.count(slot) == 1);
  }
}

}  // namespace
