// The Configuration page (slot 5) of the device sheet: the per-printer
// output switches, the user identification the header/footer line uses,
// and the buttons of its four sub-dialogs. Own handlers: the kind of user
// identification, shown disabled without permission; the user name edit,
// bound to the item that kind chooses; and the defaults button, which on a
// read-only sheet resets only this page's device items.
#include <array>

#include "driver/settings/base/Lib.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtBtn.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPagesConfig.h"
#include "platform/text/wide_string.h"
#include "platform/text/wsprintf.h"

using namespace ui_pages;

namespace {

// Rows and handlers for one page of the device sheet, driven by the table kUiConfigurationRows.
// The page and dialog procedures pass window messages with a slot number to the shared message
// layer, and each row ties a control to its items, its control type and, where needed, a handler
// from this file. Those handlers adjust the standard behaviour around RunType or hand over to
// UiMsgResetItemsHandler. Item 4615 links two rows: the kind set in control 1062 decides which
// item edit 1343 shows, so the name row works it out again at each refresh.
constexpr WORD kItemUserKind = 4615;
constexpr WORD kItemUserText = 4609;
constexpr WORD kItemUserOther = 4638;
constexpr WORD kItemLoginName = 36887;
constexpr LONG kKindLoginName = 0;
constexpr LONG kKindOther = 5;
constexpr DWORD kUserKindControl = 1062;
constexpr DWORD kUserNameLabel = 1299;
constexpr UINT kStringLabelColon = 466;
constexpr int kLoginNameBytes = 80;
constexpr int kLabelChars = 256;

// The device items the defaults button resets on a read-only sheet.
constexpr WORD kResetItems[] = {4644, 4645, 4615, 4638, 4628, 4620, 4616, 4641, 4646};

constexpr UiCtrlItemRef k4644[] = {{4644, kChecked}};
constexpr UiCtrlItemRef k4645[] = {{4645, kChecked}};
constexpr UiCtrlItemRef k36895[] = {{36895, 0}};
constexpr UiCtrlItemRef k4615[] = {{kItemUserKind, kChecked}};
// Positions count here: the index UiCtrlRowFindItem returns is handed to UiDocSetSelIndex. Kind 5,
// for example, gives item 4638 and so index 2. The row states the length, 4, by hand, so a new
// entry must change it there too.
constexpr UiCtrlItemRef kUserNameItems[] = {
    {kItemLoginName, 0}, {kItemUserText, kChecked}, {kItemUserOther, kChecked}, {kUiNoItem, 0}};
constexpr UiCtrlItemRef k4628[] = {{4628, kChecked}};
constexpr UiCtrlItemRef k4620[] = {{4620, kChecked}};
constexpr UiCtrlItemRef k4616[] = {{4616, kChecked}};
constexpr UiCtrlItemRef k4641[] = {{4641, kChecked}};
constexpr UiCtrlItemRef k4646[] = {{4646, kChecked}};
constexpr UiCtrlItemRef k36894[] = {{36894, 0}};

// UiCharClass receives these lists as bare pointers without a count, so the closing zero entry
// must stay. A tab (0x09) lies in neither range, which is why a user name holding one is refused.
constexpr UiComByteRange kPrintableKana[] = {{0x20, 0x7E}, {0xA1, 0xDF}, {0, 0}};
constexpr UiComPairRange kDoubleBytes[] = {{0x8140, 0xFCFC}, {0, 0}};
constexpr BYTE kNotInPaths[] = {'*', '?', '"', '<', '>', '|', 0};
// Adds the separators and the colon to the characters of kNotInPaths: "a/b" passes the folder list
// but not this one.
constexpr BYTE kNotInFileNames[] = {'\\', '/', ':', '*', '?', '"', '<', '>', '|', 0};

constexpr UiEditSpec kUserNameSpec = {0, 31, &kUiConfigNameClass, nullptr,
                                      kUiEditCheckKillActive | kUiEditCheckQuery};
// The row passes the address of this pointer, not of the spec itself. Handlers receive it as const
// void*, so the compiler would not notice if the two were mixed up.
constexpr const UiEditSpec* kUserNameEdit = &kUserNameSpec;

constexpr UiButtonSpec kDefaults = {kUiButtonDefaults, nullptr};

// Each sub-dialog is a chain of constants linked by address: page description, sub-dialog spec,
// button spec, then the extra pointer of a row. The 23 must equal the slot UserDetailsSetupDlgProc
// passes on, just as the 26 further down must match PrintToFileDlgProc.
constexpr UiPageDesc kUserDetailsDialog = {5396, UserDetailsSetupDlgProc, 23, kUiGivenText, nullptr,
                                           0};
constexpr UiSubDialogSpec kOpenUserDetailsSpec = {&kUserDetailsDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenUserDetails = {kUiButtonOpenDialog, &kOpenUserDetailsSpec};
constexpr UiPageDesc kPaperOutputDialog = {513, UiDspFtsPaperDlgProc, 25, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenPaperOutputSpec = {&kPaperOutputDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenPaperOutput = {kUiButtonOpenDialog, &kOpenPaperOutputSpec};
constexpr UiPageDesc kPrintToFileDialog = {514, PrintToFileDlgProc, 26, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenPrintToFileSpec = {&kPrintToFileDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenPrintToFile = {kUiButtonOpenDialog, &kOpenPrintToFileSpec};
constexpr UiPageDesc kCustomPaperDialog = {5447, CustomPaperDlgProc, 24, kUiGivenText, nullptr, 0};
constexpr UiSubDialogSpec kOpenCustomPaperSpec = {&kCustomPaperDialog, 1, kUiGivenText, 0, 0};
constexpr UiButtonSpec kOpenCustomPaper = {kUiButtonOpenDialog, &kOpenCustomPaperSpec};

}  // namespace

// kUserNameSpec takes this object's address before this point, so the definition relies on the
// declaration in an included header and has to stay outside the unnamed namespace.
constexpr UiCharClass kUiConfigNameClass = {kPrintableKana, kDoubleBytes, nullptr, nullptr, 425};
constexpr UiCharClass kUiConfigFolderClass = {kPrintableKana, kDoubleBytes, kNotInPaths, nullptr,
                                              425};
constexpr UiCharClass kUiConfigFileClass = {kPrintableKana, kDoubleBytes, kNotInFileNames, nullptr,
                                            5146};

const UiCtrlRow kUiConfigurationRows[] = {
    LabelRow(5378, 1, k4644, UICT_CHECK_BOX, nullptr, nullptr, 5378, 410),
    LabelRow(5380, 1, k4645, UICT_COMBO_BOX, nullptr, &kValueList, 5379, 413),
    LabelRow(5381, 1, k36895, UICT_BUTTON, nullptr, &kOpenUserDetails, kUiNoControl, 415),
    LabelRow(1062, 1, k4615, UICT_COMBO_BOX, UiDspHdrUserKindHandler, &kValueList, 1300, 465),
    LabelRow(1343, 4, kUserNameItems, UICT_EDIT, ConfigUserNameHandler, &kUserNameEdit,
             kUserNameLabel, 437),
    LabelRow(5384, 1, k4628, UICT_COMBO_BOX, nullptr, &kValueList, 5383, 416),
    LabelRow(5386, 1, k4620, UICT_COMBO_BOX, nullptr, &kValueList, 5385, 408),
    LabelRow(5388, 1, k4616, UICT_COMBO_BOX, nullptr, &kValueList, 5387, 421),
    LabelRow(5390, 1, k4641, UICT_COMBO_BOX, nullptr, &kValueList, 5389, 403),
    LabelRow(5393, 1, k4646, UICT_COMBO_BOX, nullptr, &kValueList, 5392, 409),
    LabelRow(5394, 1, k36894, UICT_TEXT, nullptr, &kStateText, 5394, kUiNoControl),
    // Hidden where the model has none of the papers' flags the dialog sets.
    Row(1064, kUiPaperOutputFlagCount, kUiPaperOutputFlagItems.data(), UICT_BUTTON, nullptr,
        &kOpenPaperOutput),
    Row(1065, 0, nullptr, UICT_BUTTON, nullptr, &kOpenPrintToFile),
    Row(5448, 0, nullptr, UICT_BUTTON, nullptr, &kOpenCustomPaper),
    Row(1090, 0, nullptr, UICT_BUTTON, UiDspHdrDefaultsHandler, &kDefaults),
};
// Adding or removing a row without changing the count in the header stops the build here.
static_assert(std::size(kUiConfigurationRows) == kUiConfigurationRowCount);

INT_PTR ConfigurationPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 5, kUiPageProperty);
}
INT_PTR UserDetailsSetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 23, kUiPageSubSheet);
}
// Message procedure for sub-dialogs that bring their own WM_INITDIALOG or WM_COMMAND handling. It
// looks up the mapped handler, lets init and command take its place, then dispatches whichever is
// left. A null init, command or forget simply skips that step.
INT_PTR ConfigSubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot,
                            UiMsgHandler init, UiMsgHandler command, void (*forget)(HWND)) {
  // Comes before the lookup, because the return of 0 for a message without a handler would
  // otherwise skip the clean-up of the window's state.
  if (message == WM_DESTROY && forget != nullptr) forget(window);
  UiMsgHandler handler = nullptr;
  int found = -1;
  if (!UiMsgGetHandler(message, wParam, lParam, kUiPageSubSheet, &handler, &found)) return 0;
  if (init != nullptr)
    UiMsgOverrideHandler(init, UiMsgMapLookup(WM_INITDIALOG, 0), &handler, found);
  if (command != nullptr)
    UiMsgOverrideHandler(command, UiMsgMapLookup(WM_COMMAND, 0), &handler, found);
  return UiMsgDispatch(window, message, wParam, lParam, slot, kUiPageSubSheet, handler);
}
INT_PTR PrintToFileDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return UiMsgPageProc(window, message, wParam, lParam, 26, kUiPageSubSheet);
}

// Kinds 0 and 5 have items of their own and every other value falls back to 4609, so 1 and 7 both
// give 4609.
WORD ConfigUserNameItem(LONG kind) {
  if (kind == kKindOther) return kItemUserOther;
  if (kind == kKindLoginName) return kItemLoginName;
  return kItemUserText;
}

// RunType goes first so that the disabled state set afterwards is the one that lasts. This handler
// only disables; enabling the box on an editable sheet is left to RunType, whose answer is
// returned unchanged.
LONG_PTR UiDspHdrUserKindHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra) {
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (context != nullptr && row != nullptr && context->editable == 0 &&
      Refreshing(message, lParam)) {
    UiCtrlShowByState(ControlOf(context, row->controlId), kUiStateDisabled);
  }
  return answer;
}

LONG_PTR UiDspHdrDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra) {
  return UiMsgResetItemsHandler(context, message, wParam, lParam, row, extra, kResetItems,
                                std::size(kResetItems));
}

namespace {

// Label 1299 of the login name: the item's driver-data name, the row's
// mnemonic and the colon, when they fit.
void SetLoginNameLabel(UiCtrlContext* context, const UiCtrlRow* row) {
  HINSTANCE module = UiGetResourceModule();
  WORD type = 0, error = 0;
  DWORD count = 0;
  const WCHAR* name = nullptr;
  DddRecord* record = nullptr;
  if (module == nullptr || context->instance == nullptr ||
      !CdddGetItemInfo(context->instance, kItemLoginName, &type, &count, &name, &record, &error))
    return;
  WCHAR mnemonic[32] = {};
  WCHAR colon[8] = {};
  LoadStringW(module, row->labelStringId, mnemonic, 32);
  LoadStringW(module, kStringLabelColon, colon, 8);
  WCHAR label[kLabelChars] = {};
  if (name != nullptr &&
      StringCchPrintfW(label, kLabelChars, u"%s%s%s", name, mnemonic, colon) == S_OK)
    SetWindowTextW(ControlOf(context, kUserNameLabel), label);
  // Released last, after the name that came from the same call has been used.
  CdddFreeRecord(record);
}

}  // namespace

// One edit serves three items. A refresh selects the item for the current kind, lets RunType fill
// the edit, then corrects text, read-only state and enabling. Other messages, typing among them,
// go straight to RunType and so work on the item chosen at the last refresh.
LONG_PTR ConfigUserNameHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra) {
  if (context == nullptr || row == nullptr || !Refreshing(message, lParam))
    return RunType(context, message, wParam, lParam, row, extra);
  HWND page = UiCtxGetWindow(context);
  HWND edit = ControlOf(context, row->controlId);
  // Starting value if the read leaves it untouched: the field is then treated as the login name
  // and cannot be edited.
  LONG kind = kKindLoginName;
  ReadNumber(context, kItemUserKind, &kind);
  const WORD item = ConfigUserNameItem(kind);
  int index = 0;
  // Must precede the limits query and RunType, since both are given the row and not the item.
  if (UiCtrlRowFindItem(row, item, &index) == 1) UiDocSetSelIndex(page, row, index);
  const UiShowIfSpec follow = {static_cast<LONG>(kUserKindControl),
                               static_cast<SHORT>(kItemUserKind), kUiShowIfCompareValue,
                               static_cast<DWORD>(kind), static_cast<LONG>(kUserNameLabel)};
  UiCtTextShowIf(context, page, row, &follow);
  if (UiIsNotification(message, lParam, PSN_SETACTIVE)) {
    LONG low = 0, high = 0;
    // EM_LIMITTEXT with 0 would lift the limit to the control's maximum instead of forbidding
    // input, so only a positive limit is sent.
    if (item != kUiNoItem && UiCtxGetRowLimits(context, row, &low, &high) == 1 && high > 0)
      SendMessageW(edit, EM_LIMITTEXT, static_cast<WPARAM>(high), 0);
  }
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (item == kItemLoginName) {
    WCHAR login[kLoginNameBytes + 1] = {};
    // Written after RunType so that the name the job would carry replaces what RunType showed. If
    // the call fails, that earlier text stays. The buffer has one character more than the 80 asked
    // for, for the terminator.
    if (LibGetJobUserName(kLoginNameBytes, login, kLoginNameBytes + 1)) SetWindowTextW(edit, login);
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    SetLoginNameLabel(context, row);
  } else {
    // Needed because the same edit may still be read-only from an earlier refresh with kind 0.
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
  }
  // Also after RunType, so this state is final. On a read-only sheet kind 5 leaves edit and label
  // enabled, while kinds 0 and 1 disable both.
  if (context->editable == 0) {
    // Item 4638 stays editable on a read-only sheet.
    const BOOL enable = item == kItemUserOther ? TRUE : FALSE;
    EnableWindow(edit, enable);
    EnableWindow(ControlOf(context, kUserNameLabel), enable);
  }
  return answer;
}
