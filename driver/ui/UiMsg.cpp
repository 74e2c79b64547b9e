/*
 * Turns each dialog message of a page into one handler call and, through that handler, into calls
 * of the page's control rows. UiMsgPageProc finds the message's index in kMap, takes the handler
 * at the same index of kHandlers, and UiMsgDispatch runs it with a context that lives for that one
 * message. What must outlast a message sits in the sheet param that the init handlers store in the
 * page, so init has to come first. Two flags tie apply, cancel and activation together: applyDone
 * lets the first page notified do the sheet-wide work for all, and rebuildRows makes the next
 * activation build the row data an apply released.
 */
#include "driver/ui/UiMsg.h"

#include <memory>
#include <new>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/LibForm.h"
#include "driver/settings/items/DdmSync.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/reconcile/DdmPaperForm.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "platform/ui/compstui.h"
#include "platform/ui/dialog.h"
#include "platform/ui/prop_sheet.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

// The value 1 of this item sets the document's unitsFlag at an activation; a failed read counts as
// 0.
constexpr WORD kItemUnits = 4628;
constexpr WORD kItemPaperSize = 8;
constexpr WORD kItemTrueTypeOption = 292;

// The key of one map entry. UiMsgMapLookup compares both fields, and its own code stays 0 for
// everything but WM_NOTIFY, so a new entry for another message must keep 0 here or it never
// matches.
struct MapSlot {
  UINT message;
  UINT code;  // the notification code for WM_NOTIFY
};

// The message map, in slot order.
constexpr MapSlot kMap[kUiMsgSlotCount] = {
    {WM_COMMAND, 0},
    {WM_INITDIALOG, 0},
    {WM_NOTIFY, PSN_SETACTIVE},
    {WM_NOTIFY, PSN_KILLACTIVE},
    {WM_NOTIFY, PSN_RESET},
    {WM_NOTIFY, PSN_APPLY},
    {WM_NOTIFY, PSN_HELP},
    {WM_VSCROLL, 0},
    {WM_HSCROLL, 0},
    {WM_HELP, 0},
    {WM_CONTEXTMENU, 0},
    {WM_MEASUREITEM, 0},
    {WM_DRAWITEM, 0},
    {WM_ERASEBKGND, 0},
    {WM_VKEYTOITEM, 0},
    {WM_QUERYNEWPALETTE, 0},
    {WM_PALETTECHANGED, 0},
    {WM_PAINT, 0},
    {WM_DESTROY, 0},
    {UIM_QUERY_SLOT, 0},
    {UIM_COMMAND_A, 0},
    {UIM_COMMAND_B, 0},
    {UIM_SHOW_MESSAGES, 0},
};

// The handlers of the slots; slot 1 depends on the page kind.
constexpr UiMsgHandler kHandlers[kUiMsgSlotCount] = {
    UiMsgOnControl,         nullptr,
    UiMsgOnSetActiveNotify, UiMsgOnKillActiveNotify,
    UiMsgOnResetNotify,     UiMsgOnApplyNotify,
    UiMsgOnHelpRequest,     UiMsgOnControl,
    UiMsgOnControl,         UiMsgOnHelpRequest,
    UiMsgOnHelpRequest,     UiPrpDatOnMeasureItem,
    UiMsgOnControl,         UiPrpDatOnEraseBackground,
    UiMsgOnControl,         UiMsgOnWindowEvent,
    UiMsgOnWindowEvent,     UiMsgOnWindowEvent,
    UiMsgOnWindowEvent,     UiPrpDatOnQuerySlot,
    UiMsgOnControl,         UiMsgOnControl,
    UiPrpDatOnShowMessages,
};

// The deleter that UiMsgDispatch gives its context. UiCtxClear has to come first: it releases what
// the context took over, such as a changed-item list, whose pointer is gone once the block is
// freed.
struct ContextFree {
  void operator()(UiCtrlContext* context) const {
    UiCtxClear(context);
    PSMEM_FREE(context);
  }
};

// The notification code's lParam (the OK/Apply word of PSN_APPLY); 0 when
// the message carries no PSHNOTIFY.
LPARAM NotifyParam(UINT message, LPARAM lParam) {
  // A message without a record reads as 0, which UiMsgOnApplyNotify takes for the Apply button; OK
  // sends a nonzero word.
  if (message != WM_NOTIFY || lParam == 0) return 0;
  return reinterpret_cast<const PSHNOTIFY*>(lParam)->lParam;
}

// Gives the sheet's own table entry, so a rebuildRows written through it is still there at the
// next message. The callers test for null, the answer for a slot without a table.
UiCtrlTable* DescOf(HWND page, LONG slot) { return UiCtrTblGetDesc(page, static_cast<int>(slot)); }

// The sheet window a page's context names: the page's parent for a property
// page, else the one kept in the sheet param.
HWND SheetWindowOf(HWND page, int kind) {
  if (kind == kUiPageProperty) return GetParent(page);
  const UiSheetParam* param = UiGetSheetParam(page);
  return param != nullptr ? param->sheetWindow : nullptr;
}

// Tells compstui the sheet's result for its first page.
void PushOkResult(const UiDocument* document) {
  // Without a compstui host there is nobody to tell. With one, the result is reported for the
  // first page's handle, whichever page was notified.
  if (document->compstuiCallback == nullptr || document->pageHandles == nullptr) return;
  document->compstuiCallback(document->compstuiSheet, CPSFUNC_SET_RESULT,
                             reinterpret_cast<LPARAM>(document->pageHandles[0]), CPSUI_OK);
}

// The settings synchronisations of an apply, each only after the previous
// one succeeded.
void SyncForApply(UiDocument* document, void* settings, void* device) {
  (void)(DdmSyncFormName(document->instance, document->printer, settings, device) &&
         DdmSyncTrueTypeOption(settings, device, kItemTrueTypeOption) &&
         DdmUpdateColorAdjustMask(settings, device) && DdmSyncDefaultSource(settings, device) &&
         DdmSyncIcmMethod(settings, device) && DdmSyncDmColor(settings, device) &&
         DdmSyncScaleField(settings));
}

// Stores the param in the page, fills the context for it and builds the
// rows' data; then routes WM_INITDIALOG. 0 for slot -4 or a failed build.
LONG_PTR InitPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam, UiSheetParam* param,
                  const UiMsgPage* pageInfo, UiMsgRows* rows) {
  if (param == nullptr) return 0;
  // Stored before the slot is tested, so that a page without a control table can reach the sheet
  // param too.
  SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<LONG_PTR>(param));
  if (pageInfo->slot == kUiSlotNone) return 0;
  UiCtrlContext* context = rows->context;
  // The dispatcher filled this context before the page had its param. It is filled again because
  // SheetWindowOf finds a sub-dialog's frame through the param.
  UiCtxInit(context, page, SheetWindowOf(page, pageInfo->kind), pageInfo->slot,
            static_cast<LONG>(message));
  // Starts from an empty set: should the lookup write nothing, the routing below sees null rows
  // and answers its initial 0.
  rows->rows = nullptr;
  rows->count = 0;
  UiCtrTblGetTable(page, static_cast<int>(pageInfo->slot), &rows->rows, &rows->count);
  // The data is built before the rows hear of the message; when that fails, no row sees
  // WM_INITDIALOG at all.
  if (!UiDataAcquireRows(page, context, param, rows->rows, rows->count)) return 0;
  return UiMsgDispatchRows(context, message, wParam, lParam, rows->rows, rows->count, 0);
}

// Init has just built the row data, so a 1 left by an earlier apply on this slot must not make the
// first activation build it again. The init handlers call this whatever InitPage answered.
void ClearRebuild(HWND page, LONG slot) {
  if (UiCtrlTable* desc = DescOf(page, slot)) desc->rebuildRows = 0;
}

// The sheet param of a PROPSHEETPAGEW-like init record.
UiSheetParam* ParamOfRecord(LPARAM lParam) {
  if (lParam == 0) return nullptr;
  return reinterpret_cast<UiSheetParam*>(reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
}

// Runs an activation that no property sheet sent, for a new sub-sheet and for a page that refused
// to be left. The record makes UiIsNotification recognise PSN_SETACTIVE in the rows; it lives on
// the stack, so no row may keep its address.
LONG_PTR RunSetActive(UiCtrlContext* context, HWND page, const UiMsgRows* rows) {
  PSHNOTIFY own{{GetParent(page), 0, PSN_SETACTIVE}, 0};
  return UiMsgOnSetActive(context, page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&own), rows->rows,
                          rows->count);
}

// Routes the notification to the page's rows, then releases their data.
LONG_PTR RouteAndRelease(HWND page, UiSheetParam* param, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiMsgRows* rows) {
  const LONG_PTR answer =
      UiMsgDispatchRows(rows->context, message, wParam, lParam, rows->rows, rows->count, 0);
  // Released after the routing, since the rows may still use their data while they handle the
  // notification. A page that stays open afterwards needs rebuildRows set, as the apply handler
  // does.
  UiDataReleaseRows(page, param, rows->rows, rows->count);
  return answer;
}

// The first match in table order wins. A row without a control holds an id above 65535, which the
// 16-bit id of a WM_COMMAND cannot equal.
const UiCtrlRow* FindById(const UiCtrlRow* rows, LONG count, DWORD id) {
  for (LONG i = 0; rows != nullptr && i < count; ++i) {
    if (rows[i].controlId == id) return &rows[i];
  }
  return nullptr;
}

}  // namespace

// ----------------------------------------------------------- the message map

int UiMsgMapLookup(UINT message, LPARAM lParam) {
  UINT code = 0;
  if (message == WM_NOTIFY) {
    if (lParam == 0) return -1;
    code = reinterpret_cast<const NMHDR*>(lParam)->code;
  }
  // PSN_APPLY passes slots 2 to 4, where the message matches but the code does not, and stops at
  // 5. PSN_QUERYCANCEL matches no entry and gives -1.
  for (int i = 0; i < kUiMsgSlotCount; ++i) {
    if (kMap[i].message == message && kMap[i].code == code) return i;
  }
  return -1;
}

BOOL UiMsgGetHandler(UINT message, WPARAM, LPARAM lParam, int kind, UiMsgHandler* handler,
                     int* slot) {
  // Both outputs are cleared before any test, so a caller that overlooks FALSE finds a null
  // handler, which UiMsgDispatch answers with 0.
  if (handler != nullptr) *handler = nullptr;
  if (slot != nullptr) *slot = -1;
  if (handler == nullptr || slot == nullptr) return FALSE;
  // Another kind, such as 2, is refused for every message and not just for WM_INITDIALOG.
  if (kind != kUiPageProperty && kind != kUiPageSubDialog && kind != kUiPageSubSheet) return FALSE;
  const int found = UiMsgMapLookup(message, lParam);
  if (found < 0) return FALSE;
  UiMsgHandler h = kHandlers[found];
  // Slot 1 is WM_INITDIALOG, the null entry of kHandlers. The kinds differ in how lParam carries
  // the sheet param, so each has its own init handler.
  if (found == 1) {
    h = kind == kUiPageProperty    ? UiMsgOnInitDialog
        : kind == kUiPageSubDialog ? UiMsgOnInitSubDialog
                                   : UiMsgOnInitSubSheet;
  }
  *handler = h;
  *slot = found;
  return TRUE;
}

// `lookedUp` is the slot UiMsgGetHandler found. With own handler slot 7 and looked-up slot 0 the
// handler stays as it is and the answer is still 1; slot 23 lies past the last slot, 22, and gives
// 0.
int UiMsgOverrideHandler(UiMsgHandler own, int slot, UiMsgHandler* handler, int lookedUp) {
  if (handler == nullptr || slot < 0 || slot > kUiLastMsgSlot) return 0;
  if (slot == lookedUp) *handler = own;
  return 1;
}

LONG_PTR UiMsgDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot, int kind,
                       UiMsgHandler handler) {
  if (handler == nullptr) return 0;
  // This call owns the context and frees it on every way out. A handler may hand memory over to it
  // but must not keep its address.
  std::unique_ptr<UiCtrlContext, ContextFree> context(
      static_cast<UiCtrlContext*>(PSMEM_ALLOC(sizeof(UiCtrlContext))));
  if (context == nullptr) return 0;
  // Running out of memory in a handler ends here with 0 instead of unwinding through the system
  // code that called the dialog procedure.
  try {
    UiCtxInit(context.get(), window, SheetWindowOf(window, kind), slot, static_cast<LONG>(message));
    UiMsgRows rows{context.get(), nullptr, 0};
    UiCtrTblGetTable(window, static_cast<int>(slot), &rows.rows, &rows.count);
    const UiMsgPage page{slot, kind};
    return handler(window, message, wParam, lParam, &page, &rows);
  } catch (const std::bad_alloc&) {
    return 0;  // the page shows what it had
  }
}

INT_PTR UiMsgPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot,
                      int kind) {
  UiMsgHandler handler = nullptr;
  int found = -1;
  // 0 tells the dialog manager that the message was not processed, so its default handling
  // follows.
  if (!UiMsgGetHandler(message, wParam, lParam, kind, &handler, &found)) return 0;
  return UiMsgDispatch(window, message, wParam, lParam, slot, kind, handler);
}

LONG_PTR UiMsgDispatchRows(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* rows, LONG count, LONG_PTR initial) {
  // With initial 0 and answers 5, 0, 6 the result is 6, as each differing answer replaces the one
  // before. For UIM_QUERY and answers 0, 1, 1 the second row ends the round and the third is not
  // asked.
  LONG_PTR result = initial;
  if (context == nullptr || rows == nullptr) return result;
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow* row = &rows[i];
    const UiCtrlHandler typeHandler = UiCtrlGetTypeHandler(row->type);
    // The type's handler is stored even when the row's own handler runs in its place, so the own
    // handler can find it there.
    context->handler = typeHandler;
    const UiCtrlHandler run = row->handler != nullptr ? row->handler : typeHandler;
    if (run == nullptr) continue;
    // The context keeps naming the row that caused a change: a refresh
    // round tells each row whether the change was its own.
    context->message = static_cast<LONG>(message);
    const LONG_PTR answer = run(context, message, wParam, lParam, row, row->extra);
    if (answer != initial) {
      result = answer;
      if (message == UIM_QUERY) break;
    }
  }
  return result;
}

// ------------------------------------------------------------------ handlers

LONG_PTR UiMsgOnInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiMsgPage* pageInfo, UiMsgRows* rows) {
  UiSheetParam* param = ParamOfRecord(lParam);
  // The param is shared by all pages of the sheet. The first page to open records the frame, and
  // sub-dialogs opened later find it through SheetWindowOf.
  if (param != nullptr && param->sheetWindow == nullptr) param->sheetWindow = GetParent(page);
  const LONG_PTR answer = InitPage(page, message, wParam, lParam, param, pageInfo, rows);
  ClearRebuild(page, pageInfo->slot);
  return answer;
}

LONG_PTR UiMsgOnInitSubDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiMsgPage* pageInfo, UiMsgRows* rows) {
  const LONG_PTR answer =
      InitPage(page, message, wParam, lParam, ParamOfRecord(lParam), pageInfo, rows);
  ClearRebuild(page, pageInfo->slot);
  return answer;
}

LONG_PTR UiMsgOnInitSubSheet(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiMsgPage* pageInfo, UiMsgRows* rows) {
  // Here lParam is the param itself; ParamOfRecord would read a page record's field out of it.
  auto* param = reinterpret_cast<UiSheetParam*>(lParam);
  const LONG_PTR answer = InitPage(page, message, wParam, lParam, param, pageInfo, rows);
  ClearRebuild(page, pageInfo->slot);
  // The first activation is run at once instead of being awaited. It does not depend on the
  // answer, because InitPage gives 0 both for a failure and for rows that all said 0. ClearRebuild
  // came before it, so the rows are not built twice.
  if (param != nullptr && pageInfo->slot != kUiSlotNone) RunSetActive(rows->context, page, rows);
  return answer;
}

LONG_PTR UiMsgOnSetActive(UiCtrlContext* context, HWND page, UINT message, WPARAM wParam,
                          LPARAM notification, const UiCtrlRow* rows, LONG count) {
  const LONG slot = static_cast<LONG>(UiCtxGetPageSlot(context));
  UiSheetParam* param = UiGetSheetParam(page);
  if (context == nullptr || slot == kUiSlotNone || param == nullptr) return 0;
  UiDocument* document = &param->document;
  document->currentSlot = slot;
  ULONGLONG units = 0;
  WORD type = 0;
  DWORD size = 0;
  document->unitsFlag = ItemGetValue(kItemUnits, context->settings, context->device, &type, &size,
                                     &units) == kItemOk &&
                                units == 1
                            ? 1
                            : 0;
  UiCtrlTable* desc = DescOf(page, slot);
  // An apply released the row data, so it must be built before the values are loaded. If the build
  // fails the flag stays 1 and the next activation tries again.
  if (desc != nullptr && desc->rebuildRows == 1) {
    if (!UiDataAcquireRows(page, context, param, rows, count)) return 0;
    desc->rebuildRows = 0;
    // Opens a new round: the next apply or cancel does its sheet-wide work again.
    document->applyDone = 0;
    // The form the devmode names becomes the driver's paper id.
    ULONGLONG paper = 0;
    WORD paperId = 0;
    // Type and size come from this read and go back unchanged with the new value. When the read or
    // the form lookup fails, the item keeps what it had.
    if (ItemGetValue(kItemPaperSize, context->settings, context->device, &type, &size, &paper) ==
            kItemOk &&
        FormToPaperId(document->printer, static_cast<DWORD>(paper), &paperId) == 1) {
      ULONGLONG slotValue = paperId;
      ItemSetValue(kItemPaperSize, context->settings, context->device, type, size, &slotValue);
    }
  }
  // The first failing step ends the activation before any row is notified. The selections are
  // synchronised a second time so that they match the values the check leaves behind.
  if (!UiDataLoadRowValues(context, rows, count) || !UiDataSyncSelections(context, rows, count) ||
      !UiDataCheckRows(context, rows, count, kUiCheckEveryValue) ||
      !UiDataSyncSelections(context, rows, count))
    return 0;
  UiMsgDispatchRows(context, message, wParam, notification, rows, count, 0);
  UiMsgUpdateLabels(context, rows, count, 0);
  // Comes last, so that nothing the rows or the labels did to a control's state can undo the
  // disabling.
  if (context->editable == 0) {
    const UiMsgRows all{context, rows, count};
    UiPrpDatDisablePage(page, slot, &all);
  }
  return 0;
}

LONG_PTR UiMsgOnSetActiveNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiMsgPage*, UiMsgRows* rows) {
  return UiMsgOnSetActive(rows->context, page, message, wParam, lParam, rows->rows, rows->count);
}

LONG_PTR UiMsgOnKillActiveNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiMsgPage*, UiMsgRows* rows) {
  const LONG_PTR answer =
      UiMsgDispatchRows(rows->context, message, wParam, lParam, rows->rows, rows->count, 0);
  if (answer == 1) RunSetActive(rows->context, page, rows);  // the page stays
  // The sheet gets this word only when the dialog procedure answers nonzero. So 1 holds the page
  // when the rows refuse, and has no effect when they answered 0.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 1);
  return answer;
}

LONG_PTR UiMsgOnApplyNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr) return 0;
  UiDocument* document = &param->document;
  // PSN_APPLY reaches each page that was created. The first one does the work for the whole sheet;
  // the others just route the message and release their rows.
  if (document->applyDone == 0) {
    if (pageInfo->kind == kUiPageProperty) {
      SyncForApply(document, param->working.settings, param->working.device);
      document->appliedFlag = 1;
      PushOkResult(document);
    } else if (HWND frame = param->sheetWindow) {
      // A sub-dialog has no compstui result to give. It marks the sheet as changed instead, which
      // lets the user apply it there.
      SendMessageW(GetParent(frame), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
    if (NotifyParam(message, lParam) == 0) {  // Apply, not OK: keep what was applied
      // A failed copy leaves applyDone at 0 and this page's row data in place, so the next page
      // notified tries again.
      if (!UiLParamSaveApplied(param)) return 0;
      document->appliedFlag = 1;
    }
    document->applyDone = 1;
  }
  const LONG_PTR answer = RouteAndRelease(page, param, message, wParam, lParam, rows);
  // After Apply the page may stay open with its row data gone; its next activation builds it anew.
  if (UiCtrlTable* desc = DescOf(page, pageInfo->slot)) desc->rebuildRows = 1;
  // Counts only with a nonzero answer, as in UiMsgOnKillActiveNotify: the apply is then refused.
  SetWindowLongPtrW(page, DWLP_MSGRESULT, PSNRET_INVALID);
  return answer;
}

LONG_PTR UiMsgOnResetNotify(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows) {
  UiSheetParam* param = UiGetSheetParam(page);
  if (param == nullptr) return 0;
  UiDocument* document = &param->document;
  // The flag is shared with the apply handler. After an Apply the activation has put it back to 0,
  // so a later Cancel still restores the working settings once.
  if (document->applyDone == 0) {
    UiLParamRestoreWorking(param, FALSE);
    document->applyDone = 1;
    // Apply was pressed before Cancel: the applied settings are still stored.
    if (pageInfo->kind == kUiPageProperty && document->appliedFlag != 0) PushOkResult(document);
  }
  // The rows hear UIM_RESET before PSN_RESET itself, both while their data exists.
  UiMsgDispatchRows(rows->context, UIM_RESET, wParam, lParam, rows->rows, rows->count, 0);
  return RouteAndRelease(page, param, message, wParam, lParam, rows);
}

LONG_PTR UiMsgOnHelpRequest(HWND page, UINT message, WPARAM, LPARAM, const UiMsgPage* pageInfo,
                            UiMsgRows*) {
  // The answer 1 marks the message as processed, which keeps the default handling from passing it
  // on to the parent window.
  if (message != WM_NOTIFY) return 1;  // F1 and the context menu do nothing
  UiPrpDatShowHelp(page, message, pageInfo->slot);
  return 0;
}

LONG_PTR UiMsgOnControl(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const UiMsgPage*,
                        UiMsgRows* rows) {
  UiCtrlContext* context = rows->context;
  const UiCtrlRow* row = nullptr;
  switch (message) {
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_VKEYTOITEM:
      // These messages name the control by its window, not by an id, so each row's control is
      // compared with lParam. A null lParam comes from a scroll bar of the window itself and finds
      // no row.
      for (LONG i = 0; lParam != 0 && rows->rows != nullptr && i < rows->count; ++i) {
        const UiCtrlRow& r = rows->rows[i];
        if (r.controlId != kUiNoControl &&
            GetDlgItem(page, static_cast<int>(r.controlId)) == reinterpret_cast<HWND>(lParam)) {
          row = &r;
          break;
        }
      }
      break;
    default: {
      // The high word of a command is the notification code: MAKEWPARAM(1100, CBN_SELCHANGE) gives
      // id 1100. The other messages carry the id as the whole wParam.
      const DWORD id = message == WM_COMMAND ? LOWORD(wParam) : static_cast<DWORD>(wParam);
      row = FindById(rows->rows, rows->count, id);
      // The page's rows are searched first, so a page can give a common button such as 1090 a row
      // and handler of its own.
      if (row == nullptr) row = FindById(UiMsgCommonRows, kUiCommonRowCount, id);
      break;
    }
  }
  if (row == nullptr) return 1;
  const UiCtrlHandler typeHandler = UiCtrlGetTypeHandler(row->type);
  context->handler = typeHandler;
  context->message = static_cast<LONG>(message);
  // Names the row that caused the change. UiMsgDispatchRows leaves it alone, so in the refresh
  // below a row can tell its own change from another's.
  context->row = row;
  const UiCtrlHandler run = row->handler != nullptr ? row->handler : typeHandler;
  const LONG_PTR answer =
      run != nullptr ? run(context, message, wParam, lParam, row, row->extra) : 0;
  // A handler that moved other items leaves recheck set and their list in the context. The list is
  // dropped only after the refresh, which still reads it.
  if (context->recheck != 0) {
    UiDataRefreshPage(context, context->changed);
    context->recheck = 0;
    UiCtxSetChangedItems(context, nullptr);
  }
  context->handler = nullptr;
  return answer;
}

LONG_PTR UiMsgOnWindowEvent(HWND page, UINT message, WPARAM wParam, LPARAM lParam, const UiMsgPage*,
                            UiMsgRows* rows) {
  if (message == WM_DESTROY) {
    const WCHAR* help = UiDataGetHelpFile(page);
    // HH_CLOSE_ALL closes every help window this process opened, so it is sent only when one of
    // the driver's own window type is found for this help file.
    if (help != nullptr && help[0] != 0 &&
        HtmlHelpW(GetDesktopWindow(), help, HH_GET_WIN_HANDLE,
                  reinterpret_cast<DWORD_PTR>(kUiHelpWindowType)) != nullptr)
      HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
  }
  return UiMsgDispatchRows(rows->context, message, wParam, lParam, rows->rows, rows->count, 0);
}
