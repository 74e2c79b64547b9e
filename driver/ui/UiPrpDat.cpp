// The page-wide work of the message layer: labels and control states, the
// read-only page, the help topics, the conflict messages shown once per
// sheet, owner-drawn item heights, the slot query, and the common rows.
#include <cstring>
#include <iterator>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/constraints/CnstRules.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMessages.h"
#include "driver/ui/UiMsg.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

// Keeps the labels and controls of a settings page in step with the document behind it. Row tables
// drive the work: the label pass reads a row's selected item and state, writes, shows or greys its
// label, and finally hides rows the model lacks, while a separate pass disables a read-only page.
// Page handlers share the UiDocument, whose messagesShown flag and pending texts carry conflict
// messages from the first background erase to a posted message that displays and frees them.
// Labels on a read-only page may copy the enabled state of their control, so controls have to be
// settled before labels are updated.
constexpr UiButtonSpec kOkButton = {kUiButtonOk, nullptr};
constexpr UiButtonSpec kCancelButton = {kUiButtonCancel, nullptr};
constexpr UiButtonSpec kDefaultsButton = {kUiButtonDefaults, nullptr};
constexpr UiButtonSpec kHelpButton = {kUiButtonHelp, nullptr};
// A row holds a pointer to its read-only flags, so the value needs an object with an address that
// outlives the tables.
constexpr DWORD kKeepEnabled = kUiReadOnlyKeepEnabled;

constexpr UiCtrlRow CommonRow(DWORD id, const UiButtonSpec* spec, const DWORD* readOnly) {
  return UiCtrlRow{id,           0,       nullptr, UICT_BUTTON, nullptr, spec, kUiNoControl,
                   kUiNoControl, readOnly};
}

// The items the Advanced page's defaults button resets in a read-only sheet.
constexpr WORD kAdvancedResetItems[] = {1341, 1343, 464,  1324, 466, 465, 1321,
                                        1342, 463,  1345, 1346, 405, 390};
constexpr DWORD kAdvancedList = 1032;
constexpr WORD kItemNoneLabel = kUiNoItem;
// Buffer size with the terminating zero included, so a label holds at most 255 characters.
constexpr int kLabelChars = 256;
constexpr int kLabelStringChars = 15;
constexpr int kLabelEndChars = 4;
constexpr int kMeasureHeight = 15;

HWND ControlOf(HWND page, DWORD id) {
  return id == kUiNoControl ? nullptr : GetDlgItem(page, static_cast<int>(id));
}

// Resource string `id` cut to `chars` characters; empty when missing.
void LoadCut(UINT id, WCHAR* out, int chars) {
  // Terminating first leaves a valid empty string on both early returns. The buffer must have room
  // for chars + 1 characters, as the callers' arrays do.
  out[0] = 0;
  HINSTANCE module = UiGetResourceModule();
  if (module == nullptr) return;
  WCHAR text[kLabelChars] = {};
  if (LoadStringW(module, id, text, kLabelChars) <= 0) return;
  int n = 0;
  while (n < chars && text[n] != 0) {
    out[n] = text[n];
    ++n;
  }
  out[n] = 0;
}

int Length(const WCHAR* text) {
  int n = 0;
  while (text != nullptr && text[n] != 0) ++n;
  return n;
}

// The label text of a row: the list's name, the row's label string and,
// except for check boxes, string 466; false when it would not be shorter
// than 256 characters.
bool ComposeLabel(const UiCtrlRow* row, const WCHAR* name, WCHAR* out) {
  // Both parts start out empty, so a row without a label string, or a check box without an end
  // string, simply adds nothing to the sum below.
  WCHAR middle[kLabelStringChars + 1] = {};
  WCHAR end[kLabelEndChars + 1] = {};
  if (row->labelStringId != kUiNoControl) LoadCut(row->labelStringId, middle, kLabelStringChars);
  if (row->type != UICT_CHECK_BOX) LoadCut(kUiStringLabelEnd, end, kLabelEndChars);
  const int a = Length(name), b = Length(middle), c = Length(end);
  // The terminator needs the last place: 240 + 11 + 4 = 255 characters fit, while 240 + 12 + 4 =
  // 256 are refused and the caller leaves the old label text standing.
  if (a + b + c >= kLabelChars) return false;
  // The name may be null, which counts as length 0 and must not reach memcpy; the other two parts
  // are local arrays and need no such guard.
  if (a > 0) std::memcpy(out, name, sizeof(WCHAR) * a);
  std::memcpy(out + a, middle, sizeof(WCHAR) * b);
  std::memcpy(out + a + b, end, sizeof(WCHAR) * c);
  out[a + b + c] = 0;
  return true;
}

// The list ends at a zero entry, so item 0 is never found, and a null list counts as empty.
bool InList(const WORD* list, WORD item) {
  for (const WORD* p = list; p != nullptr && *p != 0; ++p) {
    if (*p == item) return true;
  }
  return false;
}

// The state of a pseudo item from a fresh check; -1 when it cannot be had.
LONG FreshState(const UiCtrlContext* context, WORD itemId) {
  const UiDocument* document = UiGetPageData(context->page);
  ConstraintResult* result = CnstAllocResult();
  if (result == nullptr) return -1;
  LONG state = -1;
  if (CnstCheckItem(kCnstCheckOrdinary, document != nullptr ? document->printer : nullptr,
                    context->instance, context->settings, context->device, nullptr, itemId, 0,
                    nullptr, result, nullptr) == kCnstOk)
    state = result->mode;
  // The result is owned here and is released whether or not the check succeeded; the mode has been
  // copied out by then.
  CnstFreeResult(result);
  return state;
}

void ShowLabel(HWND label, bool show, bool enable) {
  ShowWindow(label, show ? SW_SHOW : SW_HIDE);
  EnableWindow(label, enable ? TRUE : FALSE);
}

// Whether the model lacks every setting item of the row: the driver data
// gives none of them a value list. Rows of the UI's own items, and rows
// without items, belong to every model.
bool AbsentFromModel(HWND page, const UiCtrlRow* row) {
  if (row->itemCount <= 0 || row->items == nullptr) return false;
  for (LONG j = 0; j < row->itemCount; ++j) {
    const WORD item = row->items[j].itemId;
    // A single pseudo item or a single item with a value list is enough to keep the row; it counts
    // as absent only when the loop runs through without finding one.
    if (item >= kUiFirstPseudoItem || UiDocFindValueList(page, item) != nullptr) return false;
  }
  return true;
}

// A row the model does not have, or whose current entry stands for no item
// (its label is cleared), is hidden with its label, never shown empty; the
// rows' own handling may have shown it again.
void HideAbsentRows(HWND page, const UiCtrlRow* rows, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow* row = &rows[i];
    HWND control = ControlOf(page, row->controlId);
    if (control == nullptr) continue;
    // Two separate reasons hide a row: the model has none of its items, or the selected entry is
    // the no-item value. Other rows are left exactly as the label pass set them.
    if (!AbsentFromModel(page, row) && UiDocGetSelItemId(page, row) != kItemNoneLabel) continue;
    UiCtrlShowByState(control, kUiStateHidden);
    if (HWND label = ControlOf(page, row->labelId)) ShowLabel(label, false, false);
  }
}

}  // namespace

// The defaults button, 1090, is the one row without read-only flags, so it is the one that
// UiPrpDatDisablePage greys out; the others stay usable on a read-only page.
const UiCtrlRow UiMsgCommonRows[kUiCommonRowCount] = {
    CommonRow(1092, &kOkButton, &kKeepEnabled),   CommonRow(1091, &kCancelButton, &kKeepEnabled),
    CommonRow(2, &kCancelButton, &kKeepEnabled),  CommonRow(1090, &kDefaultsButton, nullptr),
    CommonRow(1341, &kHelpButton, &kKeepEnabled),
};

// Each path begins with the "::" that HTML Help expects between the help file and a page inside
// it, so UiPrpDatShowHelp can append it to the file name unchanged.
const HelpTopicRow kUiHelpTopics[kUiHelpTopicCount] = {
    {1000, u"::/html/IDH_T_BASIC.htm"},
    {1100, u"::/html/IDH_T_TRAYOUTPUT.htm"},
    {1200, u"::/html/IDH_T_GRAPHICS.htm"},
    {1300, u"::/html/IDH_T_HEADERFOOTER.htm"},
    {1400, u"::/html/IDH_T_CONFIGURATION.htm"},
    {1600, u"::/html/IDH_T_STAMP.htm"},
    {1700, u"::/html/IDH_T_PLUS1COLOR.htm"},
    {1800, u"::/html/IDH_T_ADVANCED.htm"},
    {2000, u"::/html/IDH_D_MARGINPRINTPOSITION.htm"},
    {2100, u"::/html/IDH_D_PRINTTOFILESETTING.htm"},
    {2200, u"::/html/IDH_D_EDITPAPEROUTPUTSIZE.htm"},
    {2400, u"::/html/IDH_D_RASTERIMAGE.htm"},
    {2500, u"::/html/IDH_D_SECUREPRINT.htm"},
    {2600, u"::/html/IDH_D_USERDETAILSSETUP.htm"},
    {2800, u"::/html/IDH_D_CUSTOMPAPERSIZE.htm"},
};

const WCHAR* UiMsgFindHelpTopic(DWORD helpId) {
  for (const HelpTopicRow& row : kUiHelpTopics) {
    if (row.helpId == helpId) return row.path;
  }
  return nullptr;
}

// ------------------------------------------------------- labels and states

void UiMsgUpdateLabels(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, int mode) {
  UiMsgUpdateLabelsFor(context, rows, count, mode, UiCtxGetChangedItems(context));
}

void UiMsgUpdateLabelsFor(UiCtrlContext* context, const UiCtrlRow* rows, LONG count, int mode,
                          const WORD* changed) {
  if (context == nullptr || rows == nullptr) return;
  HWND page = context->page;
  const bool editable = context->editable != 0;
  for (LONG i = 0; i < count; ++i) {
    const UiCtrlRow* row = &rows[i];
    HWND control = ControlOf(page, row->controlId);
    HWND label = ControlOf(page, row->labelId);
    // Only a row with both a control and a label is handled in this loop. HideAbsentRows needs
    // just the control and so also reaches rows without a label.
    if (control == nullptr || label == nullptr) continue;
    const WORD item = UiDocGetSelItemId(page, row);
    // In mode 1 a row with one item is rewritten only when that item is in the changed list. A row
    // with three items is always rewritten, since its label names whichever item is selected.
    const bool write = !(mode == 1 && row->itemCount == 1) || InList(changed, item);
    const ItemValueList* list = item != 0 ? UiDocFindValueList(page, item) : nullptr;
    LONG state = UiDocGetSelListState(page, row);
    if (list != nullptr) {
      // Mode 0 writes the text of hidden rows too; the other modes leave it alone until the row is
      // visible.
      if (write && (mode == 0 || state != kUiStateHidden)) {
        WCHAR text[kLabelChars] = {};
        if (ComposeLabel(row, list->name, text)) SetWindowTextW(label, text);
      }
    } else if (item == kItemNoneLabel) {
      SetWindowTextW(label, u"");
    } else if (item >= kUiFirstPseudoItem && item <= kUiLastPseudoItem) {
      // For a pseudo item without a value list, the state read from the list above is replaced by
      // that of a new constraint check.
      state = FreshState(context, item);
    }
    if (editable) {
      ShowLabel(label, state != kUiStateHidden,
                state != kUiStateDisabled && state != kUiStateHidden);
    } else if (row->readOnlyFlags != nullptr) {
      const DWORD flags = *row->readOnlyFlags;
      // The label is touched only when it is to follow its control and the control is not kept
      // enabled. It copies the control's enabled state as it stands now, so disabling the page
      // after this pass would leave the label out of step.
      if ((flags & kUiReadOnlyLabelFollows) != 0 && (flags & kUiReadOnlyKeepEnabled) == 0)
        ShowLabel(label, state != kUiStateHidden, IsWindowEnabled(control) != FALSE);
    } else {
      ShowLabel(label, state != kUiStateHidden, false);
    }
  }
  // Has to come last, because the loop above may have shown the label of a row that must stay
  // hidden.
  HideAbsentRows(page, rows, count);
}

void UiPrpDatDisablePage(HWND page, LONG slot, const UiMsgRows* rows) {
  const auto disable = [page](const UiCtrlRow* list, LONG count) {
    for (LONG i = 0; list != nullptr && i < count; ++i) {
      const UiCtrlRow* row = &list[i];
      HWND control = ControlOf(page, row->controlId);
      if (control == nullptr || row->readOnlyFlags != nullptr) continue;  // flags decide
      // A control that is already disabled keeps its visibility. One disabled here is also hidden
      // when its row's state is hidden.
      if (IsWindowEnabled(control)) {
        EnableWindow(control, FALSE);
        if (UiDocGetSelListState(page, row) == kUiStateHidden) ShowWindow(control, SW_HIDE);
      }
    }
  };
  // The page's own rows may be missing; the common buttons are treated in either case.
  if (rows != nullptr) disable(rows->rows, rows->count);
  disable(UiMsgCommonRows, kUiCommonRowCount);
  const UiCtrlTable* desc = UiCtrTblGetDesc(page, static_cast<int>(slot));
  // These are plain control ids outside the row handling, ended by kUiIdListEnd. Those still
  // enabled are made visible and then greyed.
  for (const LONG* id = desc != nullptr ? desc->readOnlyIds : nullptr;
       id != nullptr && *id != kUiIdListEnd; ++id) {
    HWND control = GetDlgItem(page, static_cast<int>(*id));
    if (control != nullptr && IsWindowEnabled(control)) {
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, FALSE);
    }
  }
}

// -------------------------------------------------------------------- help

int UiPrpDatShowHelp(HWND page, UINT, LONG slot) {
  const UiCtrlTable* desc = UiCtrTblGetDesc(page, static_cast<int>(slot));
  const WCHAR* topic = desc != nullptr ? UiMsgFindHelpTopic(desc->helpId) : nullptr;
  const WCHAR* file = UiDataGetHelpFile(page);
  if (topic == nullptr || file == nullptr || file[0] == 0) return 0;  // no topic: nothing opens
  WCHAR path[MAX_PATH + 128] = {};
  const int a = Length(file), b = Length(topic);
  // Keeps one place for the terminator, which the second copy brings along through its b + 1.
  if (a + b >= static_cast<int>(sizeof(path) / sizeof(path[0]))) return 0;
  std::memcpy(path, file, sizeof(WCHAR) * a);
  std::memcpy(path + a, topic, sizeof(WCHAR) * (b + 1));
  // The desktop window is passed as the caller so that the help window does not belong to the
  // property sheet.
  if (HtmlHelpW(GetDesktopWindow(), path, HH_DISPLAY_TOPIC, 0) != nullptr) return 1;
  UiComShowNotOpened(page);
  return 0;
}

// ---------------------------------------------------------- page handlers

LONG_PTR UiPrpDatOnEraseBackground(HWND page, UINT, WPARAM, LPARAM, const UiMsgPage*, UiMsgRows*) {
  UiDocument* document = UiGetPageData(page);
  // The flag is set at the first erase, so repeated erases do not post again. The boxes are posted
  // rather than opened here, which lets the erase finish first. Slot 0 decides whether anything is
  // posted, so pending texts must be filled from the first slot.
  if (document != nullptr && document->messagesShown == 0) {
    document->messagesShown = 1;
    if (document->pending.text[0] != nullptr) PostMessageW(page, UIM_SHOW_MESSAGES, 0, 0);
  }
  return 0;
}

LONG_PTR UiPrpDatOnShowMessages(HWND page, UINT, WPARAM, LPARAM, const UiMsgPage*, UiMsgRows*) {
  UiDocument* document = UiGetPageData(page);
  if (document == nullptr) return 0;
  WCHAR caption[128] = {};
  LoadCut(kUiStringWarningCaption, caption, 127);
  // Iterating by reference lets the slot itself be cleared once its text is freed, so no text is
  // shown or freed twice.
  for (WCHAR*& text : document->pending.text) {
    if (text == nullptr) continue;
    MessageBoxW(page, text, caption, MB_ICONWARNING);
    PSMEM_FREE(text);
    text = nullptr;
  }
  // Cleared only after the last box. MessageBoxW runs its own message loop, and a page erased
  // meanwhile would otherwise post the same messages again.
  document->messagesShown = 0;
  return 0;
}

LONG_PTR UiPrpDatOnMeasureItem(HWND page, UINT, WPARAM, LPARAM lParam, const UiMsgPage*,
                               UiMsgRows*) {
  auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  if (measure == nullptr) return 0;
  HDC dc = GetDC(page);
  measure->itemHeight = static_cast<UINT>(UiComScaleForDpi(dc, kMeasureHeight, LOGPIXELSY));
  if (dc != nullptr) ReleaseDC(page, dc);
  return 1;
}

LONG_PTR UiPrpDatOnQuerySlot(HWND, UINT, WPARAM, LPARAM lParam, const UiMsgPage* pageInfo,
                             UiMsgRows*) {
  if (lParam == 0) return 0;
  *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(pageInfo->slot);
  return 1;
}

// ------------------------------------------------------------ page helpers

int UiMsgGetSelectedItem(const UiCtrlContext* context, WORD* itemId) {
  // The output is zeroed before the other checks, so a caller that gets 0 back also finds item 0,
  // meaning no selection.
  if (itemId != nullptr) *itemId = 0;
  if (context == nullptr || itemId == nullptr) return 0;
  const UiCtrlRow* row =
      UiCtrTblFindRow(context->page, static_cast<int>(context->slot), kAdvancedList);
  *itemId = UiDocGetSelItemId(context->page, row);
  return *itemId != 0 ? 1 : 0;
}

LONG_PTR UiMsgResetAdvancedHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  return UiMsgResetItemsHandler(context, message, wParam, lParam, row, extra, kAdvancedResetItems,
                                std::size(kAdvancedResetItems));
}

LONG_PTR UiMsgResetItemsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra, const WORD* items,
                                std::size_t count) {
  if (context == nullptr || row == nullptr) return 0;
  // An editable sheet leaves the button to the ordinary handler of its type; the item-by-item
  // reset below serves the read-only sheet alone.
  if (context->editable != 0) {
    const UiCtrlHandler button = UiCtrlGetTypeHandler(UICT_BUTTON);
    return button != nullptr ? button(context, message, wParam, lParam, row, extra) : 0;
  }
  if (message != WM_COMMAND) return 0;
  // The order of the list matters, because the first refusal ends the loop: if the third of
  // thirteen items is refused, the first two stay reset and the remaining ten are not tried.
  for (std::size_t i = 0; i < count; ++i) {
    if (!DdmResetItemToDefault(context->instance, context->settings, items[i], context->device))
      break;
  }
  // Requested even after an early stop, since some items may already have changed.
  UiMsgInfSetRecheck(context, 1, nullptr, row);
  SetFocus(ControlOf(context->page, row->controlId));
  return 0;
}
