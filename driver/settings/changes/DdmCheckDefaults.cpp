/*
 * Asks the rule engine about the current value of one setting item after another and stops at the
 * first conflict or failure. One result block serves the whole walk and is reset for each item
 * checked. Progress between calls lives with the caller, in the error list and the last item, so
 * every call starts again from the first range.
 */
#include "driver/settings/changes/DdmCheckDefaults.h"

#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/lists/DdmItemList.h"

namespace {

bool Tolerated(const DefaultErrorList* errors, WORD id) {
  for (WORD entry : errors->items) {
    if (entry == id) return true;
  }
  return false;
}

// Zero marks a free entry, so the id takes the first zero slot; false means the list is full.
bool Remember(DefaultErrorList* errors, WORD id) {
  for (WORD& entry : errors->items) {
    if (entry == 0) {
      entry = id;
      return true;
    }
  }
  return false;
}

void DropChanged(WORD** changed) {
  if (changed != nullptr && *changed != nullptr) {
    PSMEM_FREE(*changed);
    *changed = nullptr;
  }
}

// One item: 0 go on, else the walk's answer.
int CheckItem(const ResModule* module, HANDLE printer, DddInstance* instance, void* settings,
              void* deviceBlock, WORD id, ConstraintResult* result, WORD** changed,
              DefaultErrorList* errors, WORD* lastItem) {
  ItemValueList* list =
      DdmCreateItemList(printer, instance, id, module, 0, nullptr, settings, deviceBlock);
  // An item for which no list is built is skipped, not treated as a failure.
  if (list == nullptr) return 0;
  WORD type = 0;
  DWORD size = 0;
  ULONGLONG value = 0;
  int answer = 0;
  if (ItemGetValue(id, settings, deviceBlock, &type, &size, &value) != kItemOk ||
      list->kind == kItemListUncheckable) {
    answer = kDdmCheckFailed;
  } else if (list->kind != kItemListRange && list->kind != kItemListNamedRange) {
    CnstResultReset(result);
    DropChanged(changed);
    if (CnstCheckItem(kCnstCheckDefaults, printer, instance, settings, deviceBlock, nullptr, id,
                      type, &value, result, changed) != kCnstOk) {
      answer = kDdmCheckFailed;
    } else if (result->firstCount == 0 || Tolerated(errors, id)) {
      DropChanged(changed);
    } else if (*lastItem == id && !Remember(errors, id)) {
      answer = kDdmCheckFailed;
    } else {
      *lastItem = id;
      answer = kDdmCheckConflict;
    }
  }
  // A failed free overrides even a conflict, so the list of changed items is dropped after this
  // step.
  if (!DdmListFree(list)) answer = kDdmCheckFailed;
  if (answer == kDdmCheckFailed) DropChanged(changed);
  return answer;
}

}  // namespace

int DdmCheckDefaults(const ResModule* module, HANDLE printer, DddInstance* instance,
                     void* settings, void* deviceBlock, WORD** changed, HWND,
                     DefaultErrorList* errors, WORD* lastItem) {
  if (changed == nullptr || errors == nullptr || lastItem == nullptr) return kDdmCheckFailed;
  *changed = nullptr;
  ConstraintResult* result = CnstAllocResult();
  if (result == nullptr) return kDdmCheckFailed;
  int answer = kDdmCheckComplete;
  for (DWORD range = 0; range < kDdmRangeEnd && answer == kDdmCheckComplete; ++range) {
    const SettingDescriptor* descriptors = nullptr;
    WORD count = 0, area = 0;
    // Running out of ranges here leaves the answer at complete.
    if (!DdmGetRangeDescriptors(range, &descriptors, &count, &area)) break;
    for (WORD i = 0; i < count; ++i) {
      const int item = CheckItem(module, printer, instance, settings, deviceBlock,
                                 descriptors[i].id, result, changed, errors, lastItem);
      if (item != 0) {
        answer = item;
        break;
      }
    }
  }
  CnstFreeResult(result);
  return answer;
}
