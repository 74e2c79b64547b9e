// The secure-print dialog (slot 22), opened from the Basic page: the
// secure-print mode's identification, pass code and texts. The pass code is
// typed into a password edit and never leaves it in a message or a log;
// with the coded-pass-code feature it is kept only in the settings core's
// coded form. The identification is checked as it is left, and a dialog
// cancelled without one turns secure printing off.
#include <cstdint>
#include <cstring>

#include "driver/settings/base/Lib.h"
#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiComNumber.h"
#include "driver/ui/UiComText.h"
#include "driver/ui/UiCtrlCore.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPageParts.h"
#include "driver/ui/UiPages.h"
#include "platform/ui/message_box.h"

using namespace ui_pages;

namespace {

constexpr WORD kItemMode = 334;
constexpr WORD kItemNumberId = 435;
constexpr WORD kItemTextId = 461;
constexpr WORD kItemPasscode = 476;
constexpr WORD kItemCodedPasscode = 483;
constexpr DWORD kNumberIdControl = 1557;
constexpr DWORD kTextIdControl = 1791;
constexpr DWORD kModeNoteControl = 1555;
constexpr LONG kModelNumberId = 2823;
constexpr WORD kItemModelCode = 4625;
constexpr DWORD kFeatureWideTexts = 0x2;
constexpr DWORD kFeatureCodedPasscode = 0x200000;
constexpr UINT kStringCaption = 265;
constexpr LONG kLargestNumberId = 9999999;
constexpr LONG kLongestTextId = 24;

// ------------------------------------------------------ field descriptions

constexpr UiComByteRange kDigits[] = {{'0', '9'}, {0, 0}};
constexpr UiComByteRange kPrintable[] = {{0x20, 0x7E}, {0, 0}};
constexpr UiComByteRange kPrintableKana[] = {{0x20, 0x7E}, {0xA1, 0xDF}, {0, 0}};
constexpr UiComPairRange kNoPairs[] = {{0, 0}};
constexpr UiComPairRange kDoubleBytes[] = {{0x8140, 0xFCFC}, {0, 0}};
// The short text's double-byte range is kept as the device expects it:
// from 0xFCFC down to 0x8140, a range no double-byte character lies in, so
// the 12-character text takes single-byte characters only.
constexpr UiComPairRange kShortTextPairs[] = {{0xFCFC, 0x8140}, {0, 0}};

constexpr UiCharClass kNumberIdClass = {kDigits, kNoPairs, nullptr, nullptr, 4726};
constexpr UiCharClass kTextIdClass = {kPrintable, kDoubleBytes, nullptr, nullptr, 4726};
constexpr UiCharClass kPasscodeClass = {kDigits, kNoPairs, nullptr, nullptr, 743};
constexpr UiCharClass kHoldTextClass = {kPrintableKana, kDoubleBytes, nullptr, nullptr, 4723};
constexpr UiCharClass kWideTextClass = {kPrintableKana, kDoubleBytes, nullptr, nullptr, 445};
constexpr UiCharClass kShortTextClass = {kPrintableKana, kShortTextPairs, nullptr, nullptr, 445};

constexpr BYTE kCheckAll = kUiEditCheckKillActive | kUiEditCheckQuery;
constexpr UiEditSpec kDeviceLongSpec = {kUiEditLiveText | kUiEditLenient, 24, nullptr, nullptr,
                                        kCheckAll};
constexpr UiEditSpec kDeviceShortSpec = {kUiEditLiveText | kUiEditLenient, 4, nullptr, nullptr,
                                         kCheckAll};
// The identification is stored as it is left, once it passes its check
// (an empty one included).
constexpr BYTE kCheckLeaving = kCheckAll | kUiEditCheckKillFocus;
constexpr UiEditSpec kNumberIdSpec = {kUiEditLenient, 7, &kNumberIdClass, nullptr, kCheckLeaving};
constexpr UiEditSpec kTextIdSpec = {kUiEditLenient, kLongestTextId, &kTextIdClass, nullptr,
                                    kCheckLeaving};
constexpr UiEditSpec kPasscodeSpec = {kUiEditLiveText | kUiEditLenient, 12, &kPasscodeClass,
                                      nullptr, kCheckAll};
constexpr UiEditSpec kCodedPasscodeSpec = {kUiEditLiveText | kUiEditScrambled | kUiEditLenient, 12,
                                           &kPasscodeClass, nullptr, kCheckAll};
constexpr UiEditSpec kHoldTextSpec = {kUiEditLiveText | kUiEditLenient, 24, &kHoldTextClass,
                                      nullptr, kCheckAll};
constexpr UiEditSpec kWideTextSpec = {kUiEditLiveText | kUiEditLenient, 24, &kWideTextClass,
                                      nullptr, kCheckAll};
constexpr UiEditSpec kShortTextSpec = {kUiEditLiveText | kUiEditLenient, 12, &kShortTextClass,
                                       nullptr, kCheckAll};

constexpr const UiEditSpec* kDeviceLongEdit = &kDeviceLongSpec;
constexpr const UiEditSpec* kDeviceShortEdit = &kDeviceShortSpec;
constexpr const UiEditSpec* kNumberIdEdit = &kNumberIdSpec;
constexpr const UiEditSpec* kTextIdEdit = &kTextIdSpec;
constexpr const UiEditSpec* kPasscodeEdit = &kPasscodeSpec;
constexpr const UiEditSpec* kShortTextEdit = &kShortTextSpec;

// ------------------------------------------------------------- the table

constexpr UiCtrlItemRef k36883[] = {{36883, 0}};
constexpr UiCtrlItemRef k4617[] = {{4617, kChecked}};
constexpr UiCtrlItemRef k4618[] = {{4618, kChecked}};
constexpr UiCtrlItemRef k435[] = {{kItemNumberId, kChecked}};
constexpr UiCtrlItemRef k461[] = {{kItemTextId, kChecked}};
constexpr UiCtrlItemRef kPasscodes[] = {{kItemPasscode, kChecked}, {kItemCodedPasscode, kChecked}};
constexpr UiCtrlItemRef k335[] = {{335, kChecked}};
constexpr UiCtrlItemRef k347[] = {{347, kChecked}};

}  // namespace

const UiCtrlRow kUiSecurePrintRows[] = {
    Row(1544, 1, k36883, UICT_TEXT, UiDspSecHeadingHandler, &kStateText),
    LabelRow(1549, 1, k4617, UICT_EDIT, UiDspSecDeviceFieldHandler, &kDeviceLongEdit, 1545,
             kUiNoControl),
    LabelRow(1550, 1, k4618, UICT_EDIT, UiDspSecDeviceFieldHandler, &kDeviceShortEdit, 1546,
             kUiNoControl),
    LabelRow(kNumberIdControl, 1, k435, UICT_EDIT, UiDspSecIdHandler, &kNumberIdEdit, 1551, 404),
    LabelRow(kTextIdControl, 1, k461, UICT_EDIT, UiDspSecIdHandler, &kTextIdEdit, 1790, 404),
    Row(1559, 1, k435, UICT_TEXT, nullptr, &kStateText),
    LabelRow(1558, 2, kPasscodes, UICT_EDIT, UiDspSecPasscodeHandler, &kPasscodeEdit, 1556, 405),
    Row(1560, 2, kPasscodes, UICT_TEXT, nullptr, &kStateText),
    LabelRow(1553, 1, k335, UICT_COMBO_BOX, nullptr, &kValueList, 1547, 418),
    LabelRow(1552, 1, k347, UICT_EDIT, UiDspSecTextHandler, &kShortTextEdit, 1548, 409),
};
static_assert(std::size(kUiSecurePrintRows) == kUiSecurePrintRowCount);

INT_PTR SecurePrintDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return PageProcWithInit(window, message, wParam, lParam, 22, kUiPageSubSheet, UiDspSecInitDialog);
}

namespace {

// The value list of the mode, which has no row here: the sheet's list when
// a page holds it, else one made for the caller, who lets it go with
// ReleaseModeList.
const ItemValueList* AcquireModeList(HWND page, bool* made) {
  *made = false;
  if (const ItemValueList* list = UiDocFindValueList(page, kItemMode)) return list;
  if (UiDocAcquireValueList(page, LibGetResourceModule(), UiDataGetDdd(page), kItemMode) != 0)
    return nullptr;
  *made = true;
  return UiDocFindValueList(page, kItemMode);
}
void ReleaseModeList(HWND page, bool made) {
  if (made) UiDocReleaseValueList(page, kItemMode);
}

// The display name of value `value` of the mode; null for none.
const WCHAR* ValueName(const ItemValueList* list, LONG value) {
  if (list == nullptr || value < 0 || value >= CdddListGetCount(list)) return nullptr;
  return list->entries[value].name;
}

bool Active(const UiCtrlContext* context) {
  void* settings = nullptr;
  void* device = nullptr;
  return context != nullptr && UiCtxGetWindow(context) != nullptr &&
         UiGetPageData(UiCtxGetWindow(context)) != nullptr &&
         UiCtxGetSettings(context, &settings, &device) != 0 && settings != nullptr;
}

bool FeatureOn(const UiCtrlContext* context, DWORD bits) {
  return UiComTestFeatureBit(UiGetPageData(UiCtxGetWindow(context)), bits) != FALSE;
}

// Copies a name into a buffer of 128 characters up to its last line break.
void CopyWithoutNote(WCHAR* out, const WCHAR* name) {
  int cut = -1;
  int n = 0;
  for (; name[n] != 0 && n < 127; ++n) {
    out[n] = name[n];
    if (name[n] == u'\n') cut = n;
  }
  out[cut >= 0 ? cut : n] = 0;
}

LONG ModelCode(const UiCtrlContext* context) {
  LONG code = 0;
  return ReadNumber(context, kItemModelCode, &code) ? code : 0;
}

void ShowControl(const UiCtrlContext* context, DWORD controlId, bool shown) {
  HWND control = ControlOf(context, controlId);
  if (control == nullptr) return;
  ShowWindow(control, shown ? SW_SHOW : SW_HIDE);
  EnableWindow(control, shown ? TRUE : FALSE);
}

}  // namespace

LONG_PTR UiDspSecInitDialog(HWND page, UINT message, WPARAM wParam, LPARAM lParam,
                            const UiMsgPage* pageInfo, UiMsgRows* rows) {
  const LONG_PTR answer = UiMsgOnInitSubSheet(page, message, wParam, lParam, pageInfo, rows);
  if (rows == nullptr || !Active(rows->context)) return answer;
  LONG mode = 0;
  if (!ReadNumber(rows->context, kItemMode, &mode)) return answer;
  bool made = false;
  const ItemValueList* list = AcquireModeList(page, &made);
  const WCHAR* note = UiCtNoteOfName(ValueName(list, mode));
  if (note != nullptr) SetDlgItemTextW(page, static_cast<int>(kModeNoteControl), note);
  ReleaseModeList(page, made);
  return answer;
}

LONG_PTR UiDspSecHeadingHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra) {
  if (!Active(context) || row == nullptr) return 0;
  if (Refreshing(message, lParam)) {
    struct Heading {
      LONG mode;
      DWORD feature;
      UINT stringId;
    };
    constexpr Heading kHeadings[] = {{1, 128, 479}, {2, 256, 480}, {3, 0x8000, 4724}};
    LONG mode = 0;
    if (ReadNumber(context, kItemMode, &mode)) {
      for (const Heading& h : kHeadings) {
        if (h.mode != mode || !FeatureOn(context, h.feature)) continue;
        WCHAR text[256] = {};
        HINSTANCE module = UiGetResourceModule();
        if (module != nullptr && LoadStringW(module, h.stringId, text, 256) > 0)
          SetWindowTextW(ControlOf(context, row->controlId), text);
      }
    }
  }
  return RunType(context, message, wParam, lParam, row, extra);
}

LONG_PTR UiDspSecDeviceFieldHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra) {
  if (!Active(context) || row == nullptr) return 0;
  const LONG_PTR answer = RunType(context, message, wParam, lParam, row, extra);
  if (!Refreshing(message, lParam)) return answer;
  LONG mode = 0;
  if (!ReadNumber(context, kItemMode, &mode)) return answer;
  // The long field belongs to modes 1 and 2, the short one to mode 1 only;
  // any other mode hides both.
  const bool shown = row->controlId == 1549 ? mode == 1 || mode == 2 : mode == 1;
  ShowControl(context, row->controlId, shown);
  ShowControl(context, row->labelId, shown);
  // The label follows the row's state when the page's labels are updated.
  if (!shown && row->itemCount > 0)
    UiDocSetListState(UiCtxGetWindow(context), row->items[0].itemId, kUiStateHidden);
  return answer;
}

LONG_PTR UiDspSecTextHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                             const UiCtrlRow* row, const void*) {
  if (!Active(context) || row == nullptr) return 0;
  LONG mode = 0;
  ReadNumber(context, kItemMode, &mode);
  const UiEditSpec* spec = mode == 3                               ? &kHoldTextSpec
                           : FeatureOn(context, kFeatureWideTexts) ? &kWideTextSpec
                                                                   : &kShortTextSpec;
  if (Refreshing(message, lParam))
    SendMessageW(ControlOf(context, row->controlId), EM_LIMITTEXT,
                 static_cast<WPARAM>(spec->maxLength), 0);
  const UiEditSpec* const* given = &spec;
  return UiCtEditHandler(context, message, wParam, lParam, row, given);
}

namespace {

// The pass code control's text when it holds at most `most` characters, a
// new tracked text; null when it is longer or cannot be read.
WCHAR* ReadPasscode(HWND control, LONG most) {
  if (control == nullptr) return nullptr;
  const int length = GetWindowTextLengthW(control);
  if (length < 0 || length > most) return nullptr;
  const auto bytes = (static_cast<std::size_t>(length) + 1) * sizeof(WCHAR);
  auto* text = static_cast<WCHAR*>(PSMEM_ALLOC(bytes));
  if (text == nullptr) return nullptr;
  std::memset(text, 0, bytes);
  GetWindowTextW(control, text, length + 1);
  return text;
}

// Overwrites a pass code before it is freed, so that it does not linger.
void WipePasscode(WCHAR* text) {
  if (text == nullptr) return;
  volatile WCHAR* p = text;
  for (std::size_t i = 0; p[i] != 0; ++i) p[i] = 0;
  PSMEM_FREE(text);
}

// Whether `typed` is the pass code the row's setting holds, as the edit
// shows it (decoded for the coded item): a text the setting holds already
// was put there by the dialog, not typed.
bool HeldBySetting(UiCtrlContext* context, const UiCtrlRow* row, bool coded, const WCHAR* typed) {
  if (!UiDataLoadRowValue(context, row)) return false;
  const UiItemEntry* entry = UiCtxGetRowEntry(context, row);
  if (entry == nullptr) return false;
  const auto* held = reinterpret_cast<const WCHAR*>(static_cast<std::uintptr_t>(entry->value));
  if (held == nullptr) held = u"";
  WCHAR* plain = nullptr;
  if (coded && held[0] != 0) {
    if (LibCodeStoredString(0, held, &plain) != 1 || plain == nullptr) return false;
    held = plain;
  }
  std::size_t n = 0;
  while (held[n] != 0 && held[n] == typed[n]) ++n;
  const bool same = held[n] == typed[n];
  WipePasscode(plain);
  return same;
}

// The keystroke check of the pass code: every character a digit. A text
// with any other character is refused: the control shows the setting's
// pass code again and message 743 says what the field takes, so neither
// the setting nor the field ever holds a refused character. Each refused
// character gets its message; the kept record's message mark is set only
// while the box is open and cleared when it is answered (a refusal during
// that time shows no second box). Answers whether the text was refused.
bool RefusePasscode(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec,
                    bool coded) {
  HWND control = ControlOf(context, row->controlId);
  UiEditKept* kept = UiCtEditGetKept(context, row);
  if (kept == nullptr || control == nullptr) return false;
  // A text longer than the field takes is the shared edit's to put back.
  WCHAR* typed = ReadPasscode(control, spec->maxLength);
  if (typed == nullptr) return false;
  const UiCharClass* classes = spec->charClasses;
  const bool digits =
      typed[0] == 0 || classes == nullptr ||
      UiComCheckText(typed, classes->singleRanges, classes->forbiddenSingles, classes->pairRanges,
                     classes->forbiddenPairs, spec->flags, 0) != FALSE;
  const bool refused = !digits && !HeldBySetting(context, row, coded, typed);
  WipePasscode(typed);
  if (!refused) return false;
  UiCtEditShow(context, row, spec);
  // The caret after the pass code shown again, where typing goes on.
  const int length = GetWindowTextLengthW(control);
  SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
  UiCtEditShowLimitMessage(UiCtxGetWindow(context), context, row, row->controlId, spec);
  SetFocus(control);
  return true;
}

}  // namespace

LONG_PTR UiDspSecPasscodeHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void*) {
  if (context == nullptr || row == nullptr || UiCtxGetWindow(context) == nullptr) return 0;
  HWND page = UiCtxGetWindow(context);
  const bool coded = UiGetPageData(page) == nullptr || FeatureOn(context, kFeatureCodedPasscode);
  const UiEditSpec* spec = coded ? &kCodedPasscodeSpec : &kPasscodeSpec;
  if (Refreshing(message, lParam)) {
    UiDocSetSelIndex(page, row, coded ? 1 : 0);
    SendMessageW(ControlOf(context, row->controlId), EM_LIMITTEXT, 12, 0);
  }
  if (!Active(context)) return 0;
  if (message == WM_COMMAND && LOWORD(wParam) == LOWORD(row->controlId)) {
    if (HIWORD(wParam) == EN_CHANGE && RefusePasscode(context, row, spec, coded)) return 0;
  }
  const UiEditSpec* const* given = &spec;
  return UiCtEditHandler(context, message, wParam, lParam, row, given);
}

bool UiDspSecCheckId(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec) {
  if (context == nullptr || row == nullptr || spec == nullptr || row->itemCount < 1) return false;
  HWND page = UiCtxGetWindow(context);
  HWND control = ControlOf(context, row->controlId);
  if (control == nullptr) return false;
  UiEditKept* kept = IsWindowEnabled(control) ? UiCtEditGetKept(context, row) : nullptr;
  WCHAR typed[kLongestTextId + 1] = {};
  GetWindowTextW(control, typed, static_cast<int>(spec->maxLength) + 1);
  if (typed[0] == 0) return true;
  const bool numberModel = ModelCode(context) == kModelNumberId;
  const UINT messageId = numberModel ? 446 : 4727;
  const LONG limit = numberModel ? kLargestNumberId : kLongestTextId;
  bool accepted = false;
  bool tell = true;
  char* ansi = nullptr;
  int length = 0;
  if (UiComToAnsi(typed, &ansi, &length)) {
    if (row->controlId == kNumberIdControl) {
      LONG number = 0;
      const bool parsed = UiComParseInt(ansi, &number) != FALSE;
      accepted = parsed && number >= 0 && number <= kLargestNumberId;
      tell = parsed;
    } else if (!numberModel) {
      constexpr UiComByteRange kVisible[] = {{0x21, 0x7E}, {0, 0}};
      constexpr BYTE kQuote[] = {'"', 0};
      accepted = UiComCheckText(typed, kVisible, kQuote, kNoPairs, nullptr, 514, 0) != FALSE;
    }
    PSMEM_FREE(ansi);
  }
  if (accepted) return true;
  // A text that fails with a message is told once while the message is
  // open (the kept record marks it); a number field's text that is no
  // number is refused without one.
  if (tell) {
    if (kept != nullptr && kept->messageShown != 0) return false;
    if (kept != nullptr) kept->messageShown = 1;
    WCHAR name[128] = {};
    const WCHAR* listName = UiDocGetRowListName(page, row);
    if (listName != nullptr) {
      int n = 0;
      for (; listName[n] != 0 && n < 127; ++n) name[n] = listName[n];
    }
    WCHAR* text = nullptr;
    if (UiComLoadFormat(&text, 0, messageId, {static_cast<const WCHAR*>(name), limit})) {
      UiComMessageBox(page, static_cast<int>(kStringCaption), nullptr, MB_ICONWARNING, kUiGivenText,
                      text);
      PSMEM_FREE(text);
    }
  }
  // Every refusal gives way to the setting: its own value is shown again,
  // so the control never keeps a text the setting refused.
  UiDataLoadRowValue(context, row);
  UiCtEditShow(context, row, spec);
  if (tell) {
    SetFocus(control);
    if (kept != nullptr) kept->messageShown = 0;
  }
  return false;
}

int UiDspSecTurnOff(UiCtrlContext* context) {
  if (!Active(context)) return 0;
  HWND page = UiCtxGetWindow(context);
  bool made = false;
  const ItemValueList* list = AcquireModeList(page, &made);
  const WCHAR* offName = ValueName(list, 0);
  const WCHAR* listName = list != nullptr ? CdddListGetName(list) : nullptr;
  // The item's and the value's names without their notes (the part from
  // the last line break).
  WCHAR itemName[128] = {};
  WCHAR value[128] = {};
  const bool named = offName != nullptr && listName != nullptr;
  if (named) {
    CopyWithoutNote(itemName, listName);
    CopyWithoutNote(value, offName);
  }
  ReleaseModeList(page, made);
  if (!named) return 0;
  WCHAR* line = nullptr;
  WCHAR* text = nullptr;
  if (!UiComLoadFormat(&line, 0, 706,
                       {static_cast<const WCHAR*>(itemName), static_cast<const WCHAR*>(value)}))
    return 0;
  WCHAR empty[64] = {};
  HINSTANCE module = UiGetResourceModule();
  const bool loaded = module != nullptr && LoadStringW(module, 306, empty, 64) > 0;
  const bool told = loaded && UiComLoadFormat(&text, 0, 711, {static_cast<const WCHAR*>(line)});
  PSMEM_FREE(line);
  if (!told) return 0;
  UiComMessageBox(page, static_cast<int>(kStringCaption), nullptr, MB_ICONWARNING, kUiGivenText,
                  text);
  PSMEM_FREE(text);
  void* settings = nullptr;
  void* device = nullptr;
  UiCtxGetSettings(context, &settings, &device);
  ULONGLONG mode = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ItemGetValue(kItemMode, settings, device, &type, &size, &mode) != 0) return 0;
  mode = 0;
  return ItemSetValue(kItemMode, settings, device, type, size, &mode) == 0 ? 1 : 0;
}

LONG_PTR UiDspSecIdHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra) {
  if (!Active(context) || row == nullptr) return 0;
  const auto* given = static_cast<const UiEditSpec* const*>(extra);
  const UiEditSpec* spec = given != nullptr ? *given : nullptr;
  if (UiIsNotification(message, lParam, PSN_RESET)) {
    const DWORD own = ModelCode(context) == kModelNumberId ? kNumberIdControl : kTextIdControl;
    if (row->controlId == own) {
      WCHAR typed[2] = {};
      GetWindowTextW(ControlOf(context, own), typed, 2);
      if (typed[0] == 0) UiDspSecTurnOff(context);
    }
    return RunType(context, message, wParam, lParam, row, extra);
  }
  const bool leaving = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  if ((leaving || message == UIM_QUERY) && spec != nullptr) {
    if (!UiDspSecCheckId(context, row, spec)) return 1;
  }
  return RunType(context, message, wParam, lParam, row, extra);
}
