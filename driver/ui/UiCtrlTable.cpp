/*
 * Gives each sheet its own array of table descriptors and answers lookups in it. The builder
 * copies the descriptors out of a page list into one block; later lookups go from a page window to
 * its document, from there to the slot array, and then to the rows. The slot and window checks sit
 * in the descriptor lookup, which the table, row, count and partner searches all pass through.
 * Rows are never copied, so a row pointer from any sheet leads to the same shared data.
 */
#include "driver/ui/UiCtrlTable.h"

#include <cstddef>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtEdit.h"
#include "driver/ui/UiCtIcon.h"
#include "driver/ui/UiCtLcbx.h"
#include "driver/ui/UiCtRadio.h"
#include "driver/ui/UiCtText.h"
#include "driver/ui/UiDocument.h"

namespace {

// A sheet's slot array: the 35 pointers the callers see, then the sheet's
// copies of the descriptors they point at. One block, freed at once.
struct SlotBlock {
  UiCtrlTable* slots[kUiSlotCount];
  UiCtrlTable copies[kUiSlotCount];
};
// Callers hold only the address of the pointers, and UiCtrTblFreeSlots frees by that address, so
// it must equal the address of the block. A member placed before them would break the free.
static_assert(offsetof(SlotBlock, slots) == 0, "the pointers lead the block");

bool ValidSlot(int slot) { return slot >= 0 && slot <= kUiLastSlot; }

}  // namespace

UiCtrlTable** UiCtrTblBuildSlots(const UiPageDef* pageDefs, int count) {
  // A null list is accepted with a count of 0 and gives an array whose slots are all null.
  if (count < 0 || (count > 0 && pageDefs == nullptr)) return nullptr;
  // The loop below writes only the slots it finds a table for, so the null in the others relies on
  // this memory coming back zeroed.
  auto* block = static_cast<SlotBlock*>(PSMEM_ALLOC(sizeof(SlotBlock)));
  if (block == nullptr) return nullptr;
  for (int slot = 0; slot < kUiSlotCount; ++slot) {
    for (int i = 0; i < count; ++i) {
      // The slot is compared as unsigned and the outer loop ends at 34, so a definition for slot
      // 40 simply never matches.
      if (pageDefs[i].slot != static_cast<DWORD>(slot)) continue;
      if (pageDefs[i].table != nullptr) {
        // A shallow copy: the rows and read-only ids still point at the source table's data, which
        // must outlive the sheet.
        block->copies[slot] = *pageDefs[i].table;
        // Each sheet starts with no rebuild pending, whatever the source table holds.
        block->copies[slot].rebuildRows = 0;
        block->slots[slot] = &block->copies[slot];
      }
      // This break is also reached when the first definition has no table. With {4, null} before
      // {4, table}, slot 4 therefore stays null.
      break;  // the first definition of the slot decides
    }
  }
  return block->slots;
}

// The descriptors lie in the same block, so pointers from UiCtrTblGetDesc end with the array,
// while row pointers do not.
int UiCtrTblFreeSlots(UiCtrlTable** slots) {
  if (slots == nullptr) return 0;
  PSMEM_FREE(slots);
  return 1;
}

UiCtrlTable** UiCtrTblSlotsOfWindow(HWND window) {
  const UiDocument* document = UiGetPageData(window);
  return document != nullptr ? document->tables.slots : nullptr;
}

UiCtrlTable* UiCtrTblGetDesc(HWND window, int slot) {
  if (!ValidSlot(slot)) return nullptr;
  UiCtrlTable** slots = UiCtrTblSlotsOfWindow(window);
  return slots != nullptr ? slots[slot] : nullptr;
}

// Both outputs are written only once the table is found, so callers can preset them with their own
// defaults.
int UiCtrTblGetTable(HWND window, int slot, const UiCtrlRow** rows, LONG* count) {
  if (count == nullptr) return 0;
  const UiCtrlTable* table = UiCtrTblGetDesc(window, slot);
  if (table == nullptr) return 0;
  if (rows != nullptr) *rows = table->rows;
  *count = table->rowCount;
  return 1;
}

const UiCtrlRow* UiCtrTblGetRows(HWND window, int slot) {
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  return UiCtrTblGetTable(window, slot, &rows, &count) ? rows : nullptr;
}

LONG UiCtrTblGetRowCount(HWND window, int slot) {
  LONG count = 0;
  // The row count is an unsigned word, so -1 cannot be mistaken for the count of a table, not even
  // an empty one.
  return UiCtrTblGetTable(window, slot, nullptr, &count) ? count : -1;
}

// Ids are compared without special cases, so searching for kUiNoControl gives the first row that
// only carries items.
const UiCtrlRow* UiCtrTblFindRow(HWND window, int slot, DWORD controlId) {
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(window, slot, &rows, &count) || rows == nullptr) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    if (rows[i].controlId == controlId) return &rows[i];
  }
  return nullptr;
}

const UiCtrlRow* UiCtrTblFindPartnerInSlot(HWND window, int slot, const UiCtrlRow* row,
                                           std::int16_t type) {
  if (row == nullptr) return nullptr;
  const UiCtrlRow* rows = nullptr;
  LONG count = 0;
  if (!UiCtrTblGetTable(window, slot, &rows, &count) || rows == nullptr) return nullptr;
  for (LONG i = 0; i < count; ++i) {
    // The item lists are compared by address. Two arrays with equal contents do not make partners,
    // so rows that belong together must share one array.
    if (rows[i].items == row->items && rows[i].type == type) return &rows[i];
  }
  return nullptr;
}

const UiCtrlRow* UiCtrTblFindPartner(const UiCtrlContext* context, HWND window,
                                     const UiCtrlRow* row, std::int16_t type) {
  if (context == nullptr) return nullptr;
  // A context without a slot (kUiNoSlot) names no slot of 0-34.
  return UiCtrTblFindPartnerInSlot(window, static_cast<int>(UiCtxGetPageSlot(context)), row, type);
}

const UiPageDesc** UiCtrTblCollectPageDescs(const UiPageDef* pageDefs, int count, int* outCount) {
  if (outCount != nullptr) *outCount = 0;
  if (pageDefs == nullptr || count <= 0 || outCount == nullptr) return nullptr;
  int found = 0;
  // Counts first so that the array has the exact size; the filling loop below must use the same
  // condition or it would overrun the array.
  for (int i = 0; i < count; ++i) found += pageDefs[i].desc != nullptr;
  if (found == 0) return nullptr;
  // Only the array belongs to the caller; the descriptors in it are still those of the page list.
  auto* descs = static_cast<const UiPageDesc**>(PSMEM_ALLOC(sizeof(const UiPageDesc*) * found));
  if (descs == nullptr) return nullptr;
  int n = 0;
  for (int i = 0; i < count; ++i) {
    if (pageDefs[i].desc != nullptr) descs[n++] = pageDefs[i].desc;
  }
  *outCount = n;
  return descs;
}

int UiCtrlRowGetId(const UiCtrlRow* row, DWORD* controlId) {
  if (row == nullptr || controlId == nullptr) return 0;
  *controlId = row->controlId;
  return 1;
}

LONG UiCtrlRowGetItemCount(const UiCtrlRow* row) { return row != nullptr ? row->itemCount : -1; }

const void* UiCtrTblGetExtra(const UiCtrlRow* row) { return row != nullptr ? row->extra : nullptr; }

std::int16_t UiCtrlRowGetType(const UiCtrlRow* row) { return row != nullptr ? row->type : -1; }

// Only a negative index is refused; the caller must keep n below the number of rows.
const UiCtrlRow* UiCtrlRowAt(const UiCtrlRow* rows, int n) {
  return rows != nullptr && n >= 0 ? &rows[n] : nullptr;
}

// Index 0 is both a valid find and the value left after a miss, so the return value must be tested
// first.
int UiCtrlRowFindItem(const UiCtrlRow* row, WORD itemId, int* index) {
  if (index != nullptr) *index = 0;
  if (row == nullptr || row->items == nullptr) return 0;
  for (LONG i = 0; i < row->itemCount; ++i) {
    if (row->items[i].itemId == itemId) {
      if (index != nullptr) *index = static_cast<int>(i);
      return 1;
    }
  }
  return 0;
}

const UiPageDesc* UiPageDescAt(const UiPageDesc* descs, int n) {
  return descs != nullptr && n >= 0 ? &descs[n] : nullptr;
}

// Each control type's handler, in type order, with the code of its type.
const UiCtrlTypeHandlerEntry UiCtrlTypeHandlerTable[] = {
    {UICT_COMBO_BOX, UiCtLcbxComboHandler}, {UICT_LIST_BOX, UiCtLcbxListHandler},
    {UICT_EDIT, UiCtEditHandler},           {UICT_RADIO_GROUP, UiCtRadioHandler},
    {UICT_BUTTON, UiCtBtnHandler},          {UICT_CHECK_BOX, UiCtCheckHandler},
    {UICT_SCROLL_BAR, UiCtScrollHandler},   {UICT_SPIN, UiCtSpinHandler},
    {UICT_TEXT, UiCtTextHandler},           {UICT_VALUE_NOTE, UiCtNoteHandler},
    {UICT_TRACKBAR, UiCtTrackHandler},      {UICT_ICON, UiCtIconHandler},
    {UICT_STATE, UiCtStateHandler},         {0, nullptr},
};

UiCtrlHandler UiCtrlGetTypeHandler(std::int16_t type) {
  // The null handler ends the walk before its type 0 is compared, so looking up type 0 gives null.
  // An entry with a null handler in the middle would cut off all types after it.
  for (const UiCtrlTypeHandlerEntry* e = UiCtrlTypeHandlerTable; e->handler != nullptr; ++e) {
    if (e->type == type) return e->handler;
  }
  return nullptr;
}
