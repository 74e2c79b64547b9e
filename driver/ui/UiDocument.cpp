/*
 * Owns the memory behind an open sheet and hands its buffers to the code that handles page
 * messages. A sheet parameter holds its own copies of the caller's settings: contexts get the
 * working pair, while the initial and applied pairs are states it can be put back to. Restoring
 * copies bytes into the existing working buffers, so their addresses hold until the parameter is
 * freed. UiCtxInit follows a page's DWLP_USER slot to the parameter and borrows from it. A context
 * owns nothing but its changed-item list, which UiCtxClear has to release at the end.
 */
#include "driver/ui/UiDocument.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/ui/UiComLists.h"
#include "driver/ui/UiDocData.h"
#include "platform/ui/window.h"

// ------------------------------------------------------------ settings pairs

int UiSetDatAlloc(UiSetDat* pair) {
  if (pair == nullptr) return 0;
  // Both pointers are overwritten without a look at what they held, so a pair that still owns
  // buffers has to go through UiSetDatFree first.
  pair->settings = PSMEM_ALLOC(kUiSettingsBytes);
  pair->device = PSMEM_ALLOC(kUiDeviceBytes);
  // One allocation may have worked while the other failed; the free skips the null half and clears
  // both pointers.
  if (pair->settings == nullptr || pair->device == nullptr) {
    UiSetDatFree(pair);
    return 0;
  }
  std::memset(pair->settings, 0, kUiSettingsBytes);
  std::memset(pair->device, 0, kUiDeviceBytes);
  return 1;
}

void UiSetDatFree(UiSetDat* pair) {
  if (pair == nullptr) return;
  if (pair->settings != nullptr) PSMEM_FREE(pair->settings);
  if (pair->device != nullptr) PSMEM_FREE(pair->device);
  // Null pointers make a second free of the pair do nothing. UiLParamCreate relies on this when
  // CopyNewPair has already freed a half-made pair.
  pair->settings = nullptr;
  pair->device = nullptr;
}

bool UiSetDatValid(const UiSetDat* pair) {
  return pair != nullptr && pair->settings != nullptr && pair->device != nullptr;
}

int UiSetDatCopy(UiSetDat* to, const UiSetDat* from) {
  if (!UiSetDatValid(to) || !UiSetDatValid(from)) return 0;
  // Each half is compared by itself, as two pairs may share one buffer and not the other; a shared
  // half needs no copy.
  if (to->settings != from->settings) std::memmove(to->settings, from->settings, kUiSettingsBytes);
  if (to->device != from->device) std::memmove(to->device, from->device, kUiDeviceBytes);
  return 1;
}

// ------------------------------------------------------------- sheet param

namespace {

// A new pair holding a copy of `from`: 1, or 0 with the pair cleared.
int CopyNewPair(UiSetDat* to, const UiSetDat* from) {
  if (!UiSetDatAlloc(to)) return 0;
  if (UiSetDatCopy(to, from)) return 1;
  UiSetDatFree(to);
  return 0;
}

}  // namespace

UiSheetParam* UiLParamCreate(HWND window, const UiDocument* document, const UiSetDat* working,
                             const UiSetDat* applied) {
  if (!UiSetDatValid(working)) return nullptr;
  if (applied != nullptr && !UiSetDatValid(applied)) return nullptr;
  auto* param = static_cast<UiSheetParam*>(PSMEM_ALLOC(sizeof(UiSheetParam)));
  if (param == nullptr) return nullptr;
  // Has to come before the first pair is made: the && chain stops at the first failure, and the
  // cleanup then also frees pairs that were never reached, whose halves must read as null.
  std::memset(static_cast<void*>(param), 0, sizeof(UiSheetParam));
  bool ok = CopyNewPair(&param->working, working) && CopyNewPair(&param->initial, working);
  if (ok && applied != nullptr) ok = CopyNewPair(&param->applied, applied);
  if (!ok) {
    UiSetDatFree(&param->working);
    UiSetDatFree(&param->initial);
    UiSetDatFree(&param->applied);
    PSMEM_FREE(param);
    return nullptr;
  }
  // A plain copy of the record, so its texts and lists are shared with the caller's record, not
  // duplicated. It waits until nothing can fail any more, which leaves them with the caller on
  // every null return.
  if (document != nullptr) param->document = *document;
  param->sheetWindow = window;
  return param;
}

void UiLParamFree(UiSheetParam* param) {
  if (param == nullptr) return;
  UiDocFreeAllItemStates(param);
  UiDocFreeAllConstraintSets(param);
  for (UiComList*& list : param->keepData) UiComListDestroy(&list);
  UiSetDatFree(&param->working);
  UiSetDatFree(&param->initial);
  UiSetDatFree(&param->applied);
  PSMEM_FREE(param);
}

int UiLParamRestoreWorking(UiSheetParam* param, BOOL fromInitial) {
  if (param == nullptr) return 0;
  const UiSetDat* from =
      !fromInitial && UiSetDatValid(&param->applied) ? &param->applied : &param->initial;
  return UiSetDatCopy(&param->working, from);
}

int UiLParamSaveApplied(UiSheetParam* param) {
  if (param == nullptr || !UiSetDatValid(&param->working)) return 0;
  if (!UiSetDatValid(&param->applied)) {
    // An invalid pair can still hold one half, whose address UiSetDatAlloc would overwrite.
    UiSetDatFree(&param->applied);
    if (!UiSetDatAlloc(&param->applied)) return 0;
  }
  return UiSetDatCopy(&param->applied, &param->working);
}

UiSheetParam* UiGetSheetParam(HWND window) {
  if (window == nullptr) return nullptr;
  // The slot belongs to dialog windows, and its value is taken as the param's address as it
  // stands. A page that has not stored one yet reads 0, which becomes null.
  return reinterpret_cast<UiSheetParam*>(GetWindowLongPtrW(window, DWLP_USER));
}

UiDocument* UiGetPageData(HWND window) {
  UiSheetParam* param = UiGetSheetParam(window);
  return param != nullptr ? &param->document : nullptr;
}

namespace {

// The answer tells whether a sheet was found, not whether its buffers exist.
int PairOut(const UiSetDat* pair, void** settings, void** device) {
  if (settings != nullptr) *settings = pair != nullptr ? pair->settings : nullptr;
  if (device != nullptr) *device = pair != nullptr ? pair->device : nullptr;
  return pair != nullptr ? 1 : 0;
}

}  // namespace

int UiGetWorkingSettings(HWND window, void** settings, void** device) {
  UiSheetParam* param = UiGetSheetParam(window);
  return PairOut(param != nullptr ? &param->working : nullptr, settings, device);
}

int UiGetInitialSettings(HWND window, void** settings, void** device) {
  UiSheetParam* param = UiGetSheetParam(window);
  return PairOut(param != nullptr ? &param->initial : nullptr, settings, device);
}

// ---------------------------------------------------------- control context

int UiCtxInit(UiCtrlContext* context, HWND page, HWND sheet, LONG slot, LONG message) {
  if (context == nullptr) return 0;
  // A list held from earlier use is forgotten here, not freed, so a context that is filled again
  // needs UiCtxClear first.
  std::memset(static_cast<void*>(context), 0, sizeof(UiCtrlContext));
  context->message = message;
  context->page = page;
  context->sheet = sheet;
  // A slot of -4 becomes 0xFFFFFFFC, the value of kUiNoSlot.
  context->slot = static_cast<DWORD>(slot);
  const UiSheetParam* param = UiGetSheetParam(page);
  if (param != nullptr) {
    context->editable = param->document.editable;
    context->instance = param->document.instance;
    // Borrowed from the param: the context must neither free these buffers nor outlive them.
    context->settings = param->working.settings;
    context->device = param->working.device;
  }
  return 1;
}

void UiCtxClear(UiCtrlContext* context) { UiCtxSetChangedItems(context, nullptr); }

LONG UiCtxGetMessage(const UiCtrlContext* context) {
  return context != nullptr ? context->message : -1;
}

void UiCtxSetMessage(UiCtrlContext* context, LONG message) {
  if (context != nullptr) context->message = message;
}

DWORD UiCtxGetResult(const UiCtrlContext* context) {
  return context != nullptr ? context->result : 0;
}

void UiCtxSetResult(UiCtrlContext* context, DWORD result) {
  if (context != nullptr) context->result = result;
}

HWND UiCtxGetWindow(const UiCtrlContext* context) {
  return context != nullptr ? context->page : nullptr;
}

HWND UiCtxGetSheetWindow(const UiCtrlContext* context) {
  return context != nullptr ? context->sheet : nullptr;
}

DWORD UiCtxGetEditable(const UiCtrlContext* context) {
  return context != nullptr ? context->editable : 0;
}

DWORD UiCtxGetPageSlot(const UiCtrlContext* context) {
  return context != nullptr ? context->slot : kUiNoSlot;
}

DWORD UiCtxGetRecheck(const UiCtrlContext* context) {
  return context != nullptr ? context->recheck : 0;
}

void UiCtxSetRecheck(UiCtrlContext* context, DWORD flag) {
  if (context != nullptr) context->recheck = flag;
}

const WORD* UiCtxGetChangedItems(const UiCtrlContext* context) {
  return context != nullptr ? context->changed : nullptr;
}

void UiCtxSetChangedItems(UiCtrlContext* context, WORD* changed) {
  if (context == nullptr) {
    // Ownership passes in every case, so without a context to keep the list it is freed here.
    if (changed != nullptr) PSMEM_FREE(changed);
    return;
  }
  // Setting the list already held must not free it, since the same block is stored again below.
  if (context->changed != nullptr && context->changed != changed) PSMEM_FREE(context->changed);
  context->changed = changed;
}

BOOL UiCtxIsItemChanged(const UiCtrlContext* context, WORD itemId) {
  if (context == nullptr || context->changed == nullptr) return FALSE;
  // The 0 that ends the list can't be found as an item: in 305, 312, 0 a search for 312 succeeds
  // at the second entry, while one for 0 gives FALSE.
  for (const WORD* p = context->changed; *p != 0; ++p) {
    if (*p == itemId) return TRUE;
  }
  return FALSE;
}

UiCtrlHandler UiCtxGetHandler(const UiCtrlContext* context) {
  return context != nullptr ? context->handler : nullptr;
}

const UiCtrlRow* UiCtxGetRow(const UiCtrlContext* context) {
  return context != nullptr ? context->row : nullptr;
}

LONG UiCtxGetValue(const UiCtrlContext* context) {
  return context != nullptr ? context->value : -1;
}

void UiCtxSetValue(UiCtrlContext* context, LONG value) {
  if (context != nullptr) context->value = value;
}

DddInstance* UiCtxGetDdd(const UiCtrlContext* context) {
  return context != nullptr ? context->instance : nullptr;
}

int UiCtxGetSettings(const UiCtrlContext* context, void** settings, void** device) {
  if (context == nullptr || settings == nullptr) return 0;
  *settings = context->settings;
  if (device == nullptr) return 0;
  *device = context->device;
  return 1;
}

int UiCtxGetSetDat(const UiCtrlContext* context, UiSetDat* pair) {
  if (pair == nullptr) return 0;
  pair->settings = context != nullptr ? context->settings : nullptr;
  pair->device = context != nullptr ? context->device : nullptr;
  return context != nullptr ? 1 : 0;
}

void UiMsgInfSetRecheck(UiCtrlContext* context, DWORD flag, WORD* changed, const UiCtrlRow* row) {
  if (context == nullptr) {
    if (changed != nullptr) PSMEM_FREE(changed);
    return;
  }
  context->recheck = flag;
  UiCtxSetChangedItems(context, changed);
  context->row = row;
}
