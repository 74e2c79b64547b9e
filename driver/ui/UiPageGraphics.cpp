// The Graphics page (slot 2) and the Advanced page (slot 4). Graphics: print
// quality, the third group of adjustment values and three image settings;
// its defaults button says so when restoring them also reset the print
// quality. Advanced: a list of twelve settings, one combo box that edits
// the setting chosen in it, and the print scale edit shown only while the
// scale setting is chosen.
#include <cstdio>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/defaults/DdmDefaults.h"
#include "driver/ui/UiBmpControl.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtRadio.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDspCom.h"
#include "driver/ui/UiDspVer.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"
#include "platform/text/text.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

constexpr WORD kItemQuality = 14;
constexpr WORD kItemQualityLock = 271;
// This is a value of item 271, compared with what is read from the settings. The list control on
// the Advanced page has the same number as its id, but the two are unrelated.
constexpr LONG kQualityLocked = 1032;
constexpr WORD kItemRangeLabelled = 355;
constexpr UINT kStringRangeLabel = 5214;
constexpr UINT kStringItemLine = 707;

constexpr UiCtrlItemRef k14[] = {{kItemQuality, kChecked}};
constexpr UiCtrlItemRef kThirdGroup[] = {
    {283, kChecked}, {284, kChecked}, {285, kChecked}, {282, kChecked}};
constexpr UiCtrlItemRef k1311[] = {{1311, kChecked}};
constexpr UiCtrlItemRef k333[] = {{333, kChecked}};
constexpr UiCtrlItemRef k356[] = {{356, kChecked}};
constexpr UiCtrlItemRef k355[] = {{kItemRangeLabelled, kChecked}};
constexpr UiButtonSpec kDefaults = {kUiButtonDefaults, nullptr};
constexpr UiScrollSpec kAdjustScroll = {1, 5};

}  // namespace

// Each row gives the item count by hand next to the item array, so a change to kThirdGroup must be
// matched by the 4 in its five rows. The assert below counts rows only and will not catch a
// mismatch there.
const UiCtrlRow kUiGraphicsRows[] = {
    LabelRow(1081, 1, k14, UICT_COMBO_BOX, nullptr, &kValueList, 1078, 409),
    Row(1090, 0, nullptr, UICT_BUTTON, GraphicsDefaultsHandler, &kDefaults),
    Row(1282, 0, nullptr, UICT_PICTURE, PreviewControlHandler, nullptr),
    Row(1150, 4, kThirdGroup, UICT_TEXT, AdjustGroupHandler, &kStateText),
    Row(1151, 4, kThirdGroup, UICT_TEXT, AdjustGroupHandler, &kStateText),
    LabelRow(1104, 4, kThirdGroup, UICT_SCROLL_BAR, AdjustGroupHandler, &kAdjustScroll, 1107, 406),
    LabelRow(1103, 4, kThirdGroup, UICT_EDIT, AdjustGroupHandler, &kSignedNumberEdit, 1107, 406),
    Row(5159, 4, kThirdGroup, UICT_SPIN, AdjustGroupHandler, &kSpinPlain),
    LabelRow(1765, 1, k1311, UICT_CHECK_BOX, nullptr, nullptr, 1765, 412),
    LabelRow(1080, 1, k333, UICT_COMBO_BOX, nullptr, &kValueList, 1077, 414),
    LabelRow(5161, 1, k356, UICT_COMBO_BOX, nullptr, &kValueList, 5162, 411),
    Row(5164, 1, k355, UICT_EDIT, nullptr, &kNumberEdit),
    LabelRow(5163, 1, k355, UICT_TEXT, GraphicsRangeLabelHandler, &kStateText, kUiNoControl, 402),
    Row(5165, 1, k355, UICT_SPIN, BasicCopiesSpinHandler, &kSpinPlain),
    Row(5166, 1, k355, UICT_TEXT, nullptr, &kStateText),
};
static_assert(std::size(kUiGraphicsRows) == kUiGraphicsRowCount);

INT_PTR GraphicsPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 2, kUiPageProperty);
}

namespace {

// The name of the value a list gives `value`; null when it has none.
const WCHAR* ValueName(const ItemValueList* list, LONG value) {
  // A missing list and a list without entries are handled like a value that is not found, so
  // callers need only one null check.
  if (list == nullptr || list->entries == nullptr) return nullptr;
  for (LONG n = 0; n < list->count; ++n) {
    // Entries are converted according to the list's value type before the comparison. The first
    // match wins, and the returned name still belongs to the list, so the caller must not free it.
    if (DdmValueToInt(list->valueType, &list->entries[n].value) == value)
      return list->entries[n].name;
  }
  return nullptr;
}

// Tells the user that the print quality went back to its default: string
// 707 with the item's name and its value's name.
void ShowQualityReset(UiCtrlContext* context) {
  HWND page = UiCtxGetWindow(context);
  const ItemValueList* list = UiDocFindValueList(page, kItemQuality);
  LONG quality = 0;
  // The quality is read here, after the caller has reset it, so the message names the value now in
  // force and not the one that was lost.
  if (list == nullptr || !ReadNumber(context, kItemQuality, &quality)) return;
  const WCHAR* name = CdddListGetName(list);
  const WCHAR* value = ValueName(list, quality);
  WCHAR* text = nullptr;
  // A missing name becomes an empty string, so the message still appears with a gap in it. Only a
  // failure to build the text suppresses the box.
  if (!UiComLoadFormat(&text, 0, kStringItemLine,
                       {name != nullptr ? name : u"", value != nullptr ? value : u""}))
    return;
  UiComMessageBox(page, kUiStringWarningCaption, nullptr, MB_ICONINFORMATION | MB_OK, kUiGivenText,
                  text);
  // The text came from UiComLoadFormat and is released only once the message box call has
  // returned, because the box is given this same buffer.
  PSMEM_FREE(text);
}

}  // namespace

LONG_PTR GraphicsDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra) {
  if (message != WM_COMMAND || context == nullptr)
    return RunType(context, message, wParam, lParam, row, extra);
  // The lock is read before the general button handling runs, so the later test uses the state in
  // which the user pressed the button, even if restoring the defaults changes item 271. If it
  // cannot be read, nothing is restored and the command ends with 1.
  LONG lock = 0;
  if (!ReadNumber(context, kItemQualityLock, &lock)) return 1;
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // The reset is tried only when item 271 held 1032 at the start, and only a return of exactly 1
  // leads to the recheck and the message. In every other case the user sees no notice.
  if (lock == kQualityLocked && DdmResetItemToDefault(context->instance, context->settings,
                                                      kItemQuality, context->device) == 1) {
    // Two words hold a list of one item id closed by a zero: 14, 0. If the allocation fails, the
    // recheck is still requested, with a null list. After that call this handler neither uses nor
    // frees the block.
    WORD* changed = static_cast<WORD*>(PSMEM_ALLOC(2 * sizeof(WORD)));
    if (changed != nullptr) {
      changed[0] = kItemQuality;
      changed[1] = 0;
    }
    UiMsgInfSetRecheck(context, 1, changed, row);
    ShowQualityReset(context);
  }
  return answer;
}

LONG_PTR GraphicsRangeLabelHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  // Row 5163 has no separate label control, so its string 402 is used here to build the text of
  // the control itself, with the range text added. This happens on a refresh, before the general
  // text handling.
  if (context != nullptr && row != nullptr && Refreshing(message, lParam)) {
    HWND page = UiCtxGetWindow(context);
    // The buffer starts empty, so a missing module or a failed load gives a label without range
    // text, not one with random characters.
    WCHAR range[128] = {};
    HINSTANCE module = UiGetResourceModule();
    if (module != nullptr) LoadStringW(module, kStringRangeLabel, range, 128);
    WCHAR label[kUiFullLabelChars] = {};
    // When no label can be built, the control keeps the text it already had.
    if (UiDspComItemLabel(page, label, kItemRangeLabelled, static_cast<LONG>(row->labelStringId),
                          static_cast<LONG>(kUiStringLabelEnd), range))
      SetWindowTextW(ControlOf(context, row->controlId), label);
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

// ------------------------------------------------------------ Advanced

namespace {

constexpr WORD kItemScale = 11;
constexpr WORD kItemScaleOn = 1324;
constexpr WORD kItemMonitorLine = 1321;
constexpr WORD kItemWideValues = 405;
constexpr WORD kItemMonitorDevice = 4616;
constexpr DWORD kSettingsList = 1032;
constexpr DWORD kScaleEdit = 5373;
constexpr DWORD kScaleFocus = 5375;
constexpr DWORD kValueBox = 1061;
constexpr DWORD kNoValueNote = 1348;
constexpr UINT kStringOutsideLimits = 700;

// The list, the value box and the note row all share this array, and each passes its length as 12.
// Adding or removing an item means changing all three counts.
constexpr UiCtrlItemRef kAdvancedItems[] = {{463, kChecked},  {1342, kChecked}, {1321, kChecked},
                                            {465, kChecked},  {1324, kChecked}, {464, kChecked},
                                            {1343, kChecked}, {1341, kChecked}, {1345, kChecked},
                                            {1346, kChecked}, {405, kChecked},  {390, kChecked}};
constexpr UiCtrlItemRef k11[] = {{kItemScale, kChecked}};
constexpr UiPageDesc kVersionDialog = {510, VersionDlgProc, 8, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenVersionSpec = {&kVersionDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenVersion = {kUiButtonOpenDialog, &kOpenVersionSpec};
// The note row receives its chooser by address, so the list's control id needs a LONG object of
// its own here.
constexpr LONG kNoteChooser = static_cast<LONG>(kSettingsList);

}  // namespace

const UiCtrlRow kUiAdvancedRows[] = {
    Row(kSettingsList, 12, kAdvancedItems, UICT_LIST_BOX, AdvancedListHandler, &kItemList),
    LabelRow(kValueBox, 12, kAdvancedItems, UICT_COMBO_BOX, AdvancedValueHandler, &kValueList, 1298,
             408),
    LabelRow(kScaleEdit, 1, k11, UICT_EDIT, AdvancedScaleHandler, &kNumberEdit, 5372, 419),
    Row(5374, 1, k11, UICT_SPIN, nullptr, &kSpinPlain),
    Row(1346, 12, kAdvancedItems, UICT_VALUE_NOTE, nullptr, &kNoteChooser),
    LabelRow(1000, 0, nullptr, UICT_BUTTON, nullptr, &kOpenVersion, 1000, 417),
    Row(1090, 0, nullptr, UICT_BUTTON, UiMsgResetAdvancedHandler, &kDefaults),
};
static_assert(std::size(kUiAdvancedRows) == kUiAdvancedRowCount);

INT_PTR AdvancedPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 4, kUiPageProperty);
}

void AdvancedUpdateScale(UiCtrlContext* context) {
  if (context == nullptr) return;
  HWND page = UiCtxGetWindow(context);
  // Zero stands for no chosen item. If the call below leaves it untouched, both tests fail and the
  // scale controls and control 5435 are hidden.
  WORD selected = 0;
  UiMsgGetSelectedItem(context, &selected);
  LONG state = kUiStateHidden;
  // With item 1324 chosen, the scale controls are always visible but work only if its value can be
  // read, is not zero and the page is editable. For example, a value of 0 leaves them greyed,
  // while choosing item 1321 hides them and shows control 5435.
  if (selected == kItemScaleOn) {
    LONG on = 0;
    state = ReadNumber(context, kItemScaleOn, &on) && on != 0 && UiCtxGetEditable(context) != 0
                ? kUiStateNormal
                : kUiStateDisabled;
  }
  // The state is recorded for item 11 as well as applied to the four controls, so the stored state
  // and the screen agree.
  UiDocSetListState(page, kItemScale, static_cast<WORD>(state));
  for (DWORD id : {5372u, 5373u, 5374u, 5375u}) UiCtrlShowByState(ControlOf(context, id), state);
  UiCtrlShowByState(ControlOf(context, 5435),
                    selected == kItemMonitorLine ? kUiStateNormal : kUiStateHidden);
}

LONG_PTR AdvancedListHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  const bool refreshing = Refreshing(message, lParam);
  if (refreshing) {
    const UiDocument* document = UiGetPageData(page);
    LONG device = 0;
    // Item 1321 is offered only if item 4616 reads as nonzero and the page's document has its
    // monitor flag set. The state is stored before RunType so that it is in place when the list's
    // own refresh runs.
    const bool offered = ReadNumber(context, kItemMonitorDevice, &device) && device != 0 &&
                         document != nullptr && document->monitorFlag != 0;
    UiDocSetListState(page, kItemMonitorLine, offered ? kUiStateNormal : kUiStateHidden);
  }
  // On a page that cannot be edited, a double click stops here and never reaches the general list
  // handling.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK && UiCtxGetEditable(context) == 0)
    return 0;
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // This must follow RunType, because it depends on which item is selected once the list has been
  // refreshed.
  if (refreshing) AdvancedUpdateScale(context);
  return answer;
}

LONG_PTR AdvancedValueHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  const bool refreshing = Refreshing(message, lParam);
  HWND page = UiCtxGetWindow(context);
  HWND box = ControlOf(context, row->controlId);
  if (refreshing) {
    // The row is first tied to the item chosen in the list. The width below, the general handling
    // and the check for no item all ask for that item, so this has to come first.
    UiDataSelectByControl(page, context, row, static_cast<LONG>(UiCtxGetPageSlot(context)),
                          kSettingsList);
    // The sizes are dialog units, 273 wide for item 405 and 135 for the others. As left and top
    // are 0, the converted right and bottom are directly the width and height in pixels.
    RECT size = {0, 0, UiDocGetSelItemId(page, row) == kItemWideValues ? 273 : 135, 83};
    MapDialogRect(page, &size);
    SetWindowPos(box, nullptr, 0, 0, size.right, size.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (!refreshing) return answer;
  // The box state is adjusted only after RunType, so that these choices have the last word on a
  // refresh. On an editable page with an item chosen, whatever RunType set is kept.
  const bool none = UiDocGetSelItemId(page, row) == 0;
  if (UiCtxGetEditable(context) != 0) {
    if (none) {
      // With no item chosen, the box gives way to the note if that is showing. Otherwise it stays
      // in place, emptied and greyed, so no values of an earlier setting remain in it.
      if (IsWindowVisible(ControlOf(context, kNoValueNote))) {
        UiCtrlShowByState(box, kUiStateHidden);
      } else {
        SendMessageW(box, CB_RESETCONTENT, 0, 0);
        UiCtrlShowByState(box, kUiStateDisabled);
      }
    }
  } else {
    UiCtrlShowByState(box, none ? kUiStateHidden : kUiStateDisabled);
  }
  return answer;
}

namespace {

// The typed scale when it counts as the row's unchanged value and lies
// outside the row's limits (the limits then in `low` and `high`).
bool UnchangedOutside(UiCtrlContext* context, const UiCtrlRow* row, LONG* low, LONG* high) {
  HWND edit = ControlOf(context, row->controlId);
  WCHAR typed[16] = {};
  const int length = GetWindowTextW(edit, typed, 16);
  const UINT limit = static_cast<UINT>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0));
  // Empty text never counts as unchanged. A limit of 0 from the edit is taken as no limit, and
  // text longer than a nonzero limit is rejected.
  if (length <= 0 || length >= 16 || (limit != 0 && static_cast<UINT>(length) > limit))
    return false;
  char ansi[32] = {};
  for (int i = 0; i < length; ++i) {
    // The parser takes narrow text, so each character must be ASCII to be copied. The zero-filled
    // buffer supplies the terminator.
    if (typed[i] > 0x7F) return false;
    ansi[i] = static_cast<char>(typed[i]);
  }
  LONG value = 0, current = 0;
  // Only a number equal to the stored scale goes on to the limit check. With limits of 25 to 400
  // and a stored 500, typing 500 returns true, while typing 450 returns false and is left to the
  // general edit handling.
  if (!UiComParseInt(ansi, &value) || !ReadNumber(context, kItemScale, &current) ||
      value != current)
    return false;
  if (!UiCtxGetRowLimits(context, row, low, high)) return false;
  // Both limits are themselves allowed values. The caller may use low and high only after a true
  // result.
  return value < *low || value > *high;
}

}  // namespace

LONG_PTR AdvancedScaleHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  HWND edit = ControlOf(context, row->controlId);
  LONG low = 0, high = 0;
  if (UiIsNotification(message, lParam, PSN_KILLACTIVE) && GetFocus() == edit &&
      UnchangedOutside(context, row, &low, &high)) {
    // Moving the focus away makes the edit send EN_KILLFOCUS, which brings control back to this
    // handler and into the branch below that shows the warning. The result of 1 tells the property
    // sheet to keep this page active.
    SetFocus(ControlOf(context, kScaleFocus));
    UiCtxSetResult(context, 1);
    return 1;
  }
  const UiEditKept* kept = UiCtEditGetKept(context, row);
  // Focus changes while the spin control is stepping the value must not raise the warning. A row
  // with no kept edit data counts as not stepping.
  const bool stepping = kept != nullptr && kept->spinStepping != 0;
  if (message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS && !stepping &&
      UnchangedOutside(context, row, &low, &high)) {
    const WCHAR* name = UiDocGetRowListName(page, row);
    char lowText[16], highText[16];
    std::snprintf(lowText, sizeof lowText, "%ld", static_cast<long>(low));
    std::snprintf(highText, sizeof highText, "%ld", static_cast<long>(high));
    // The converted strings are named locals because the format call receives bare pointers into
    // them, which must stay valid until it returns.
    const std::u16string lowWide = platform::utf8_to_utf16(lowText);
    const std::u16string highWide = platform::utf8_to_utf16(highText);
    WCHAR* text = nullptr;
    if (UiComLoadFormat(&text, 0, kStringOutsideLimits,
                        {name != nullptr ? name : u"", lowWide.c_str(), highWide.c_str()})) {
      UiComMessageBox(page, kUiStringWarningCaption, nullptr, MB_ICONWARNING | MB_OK, kUiGivenText,
                      text);
      PSMEM_FREE(text);
    }
    // The focus goes back to the edit even when the message could not be built, and RunType is
    // skipped for this notification.
    SetFocus(edit);
    return 1;
  }
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  // On a page that cannot be edited, the row state is applied again after the general refresh, so
  // that it overrides what the refresh did to the edit. The returned state is not needed.
  if (Refreshing(message, lParam) && UiCtxGetEditable(context) == 0) {
    LONG state = 0;
    UiCtrlApplyRowState(page, row, &state);
  }
  return answer;
}

int UserDetailsSetPasswordChar(HWND dialog, const UiUserDetailsField* field, int controlId) {
  if (dialog == nullptr || field == nullptr) return 0;
  void* settings = nullptr;
  void* device = nullptr;
  if (!UiGetWorkingSettings(dialog, &settings, &device)) return 0;
  return UserDetailsSetPasswordCharIn(dialog, settings, device, field, controlId);
}

int UserDetailsSetPasswordCharIn(HWND dialog, void* settings, void* device,
                                 const UiUserDetailsField* field, int controlId) {
  if (dialog == nullptr || field == nullptr) return 0;
  // Four neighbouring items hold the flags: control 5416 adds 2 and a zero field flag adds 1.
  // Control 5416 with a zero flag gives 4663, and another control with a nonzero flag gives 4660.
  const WORD flagItem =
      static_cast<WORD>(4660 + (controlId == 5416 ? 2 : 0) + (field->flag == 0 ? 1 : 0));
  ULONGLONG value = 0;
  WORD type = 0;
  DWORD size = 0;
  // Any nonzero return means the flag could not be read. The edit then keeps its present display
  // mode and the caller gets 0.
  if (ItemGetValue(flagItem, settings, device, &type, &size, &value) != 0) return 0;
  const bool hidden = DdmValueToInt(type, &value) != 0;
  // A character of 0 turns masking off and shows the text as typed, so the same call serves both
  // directions.
  SendDlgItemMessageW(dialog, controlId, EM_SETPASSWORDCHAR, hidden ? u'*' : 0, 0);
  return 1;
}
