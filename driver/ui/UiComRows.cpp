/*
 * Handles messages for two kinds of dialog row: a radio group that switches the document's unit,
 * and a static control that shows an icon. The radio handler passes each message to the context's
 * own handler first and keeps that answer, then reads or writes `unitsFlag` in the document
 * attached to the page. The icon handler asks a callback from the row's extra record for a
 * resource id and loads that icon.
 */
#include "driver/ui/UiComRows.h"

#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMessages.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"

namespace {

bool IsMillimetreButton(LONG id) {
  for (LONG b : kUiMillimetreButtons) {
    if (b == id) return true;
  }
  return false;
}

bool InGroup(const UiRadioSpec* spec, LONG id) {
  if (spec == nullptr || spec->buttons == nullptr) return false;
  for (LONG i = 0; i < spec->buttonCount; ++i) {
    if (spec->buttons[i] == id) return true;
  }
  return false;
}

}  // namespace

LONG_PTR UiComUnitRadioHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra) {
  const UiCtrlHandler typeHandler = UiCtxGetHandler(context);
  // The comparison with this function prevents endless recursion when the context names it as its
  // own handler.
  const LONG_PTR answer = typeHandler != nullptr && typeHandler != UiComUnitRadioHandler
                              ? typeHandler(context, message, wParam, lParam, row, extra)
                              : 0;
  // The type's handler has already run by now, so rows on other pages keep their normal behaviour.
  if (UiCtxGetPageSlot(context) != kUiUnitSlot) return answer;
  HWND page = UiCtxGetWindow(context);
  UiDocument* document = UiGetPageData(page);
  const auto* spec = static_cast<const UiRadioSpec*>(extra);
  if (page == nullptr || document == nullptr || spec == nullptr || spec->buttons == nullptr ||
      spec->buttonCount <= 0)
    return answer;
  if (message == WM_INITDIALOG || message == UIM_REFRESH) {
    const LONG first = spec->buttons[0];
    const LONG last = spec->buttons[spec->buttonCount - 1];
    // Checks one button and clears the others whose ids lie from `first` to `last`, so the group's
    // array must begin and end with the bounds of its id range.
    CheckRadioButton(page, first, last, document->unitsFlag == 1 ? last : first);
  } else if (message == WM_COMMAND) {
    // Only the clicks of this group switch the unit.
    const LONG button = LOWORD(wParam);
    // Without this test a command from another control would count as inches, since
    // IsMillimetreButton is false for it.
    if (!InGroup(spec, button)) return answer;
    UiComSetUnitsFlag(document, IsMillimetreButton(button) ? 0 : 1);
    // Must follow the change of the flag, because the labels are chosen from its new value.
    UiComSetUnitLabels(page, document->unitsFlag == 1, kUiUnitLabelIds);
    UiMsgInfSetRecheck(context, 1, nullptr, row);
  }
  return answer;
}

LONG_PTR UiComSetIconHandler(UiCtrlContext* context, UINT message, WPARAM, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra) {
  if (message != UIM_REFRESH && !UiIsNotification(message, lParam, kUiNotifySetActive)) return 0;
  const auto* spec = static_cast<const UiComIconRowSpec*>(extra);
  HWND page = UiCtxGetWindow(context);
  if (spec == nullptr || spec->iconOf == nullptr || row == nullptr || page == nullptr) return 0;
  LONG iconId = 0;
  // Resource ids have 16 bits; without the upper limit the cast below would cut 70000 to 4464 and
  // load a different icon.
  if (spec->iconOf(context, row, &iconId) != 0 || iconId <= 0 || iconId > 0xFFFF) return 0;
  HINSTANCE module = UiGetResourceModule();
  if (module == nullptr) return 0;
  HICON icon = LoadIconW(module, MAKEINTRESOURCEW(static_cast<WORD>(iconId)));
  // When loading fails, the control keeps the icon it had.
  if (icon != nullptr) {
    SendDlgItemMessageW(page, static_cast<int>(row->controlId), STM_SETICON,
                        reinterpret_cast<WPARAM>(icon), 0);
  }
  return 0;
}
