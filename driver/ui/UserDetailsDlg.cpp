/*
 * Runs a modal prompt that collects a user id, a passcode and a user name and writes them to the
 * driver settings. DocEventAskUserDetails reads the device block to decide whether to ask, gives
 * the dialog a copy of the settings and copies it back only after IDOK. The dialog procedure turns
 * a control into its rule and item with UserDetailsFieldOf and passes both to the helpers that
 * show, check and store text. They share one UserDetailsRecord, kept in DWLP_USER from
 * WM_INITDIALOG on. Length is checked on each change, and the full check runs when a field loses
 * the focus and again at OK.
 */
#include "driver/ui/UserDetailsDlg.h"

#include <cstring>
#include <memory>
#include <string>

#include "driver/settings/base/LibCode.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/Cddd.h"
#include "driver/settings/items/DdmItemIo.h"
#include "driver/settings/items/DdmValue.h"
#include "driver/settings/items/Item.h"
#include "driver/settings/items/SettingRecords.h"
#include "driver/settings/store/UsrReg.h"
#include "driver/ui/DocEvent.h"
#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiMsg.h"
#include "driver/ui/UiPages.h"
#include "platform/ui/control_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"

namespace {

constexpr WORD kItemUserId = 4664;
constexpr WORD kItemPasscode = 4665;
constexpr WORD kItemUserName = 4666;
constexpr WORD kItemPromptOn = 4644;
constexpr WORD kItemDetailsOn = 4616;
constexpr WORD kItemWhichPrompt = 4645;
constexpr WORD kItemPromptSet1 = 4656;
constexpr WORD kItemPromptSet0 = 4657;
constexpr WORD kItemKeepSet1 = 4658;
constexpr WORD kItemKeepSet0 = 4659;
constexpr int kCaptionString = 265;
constexpr LONG kNoMessage = -3;
// Must stay at least one above the largest maxChars in kFields: the readers ask for maxChars + 2
// characters including the terminator, so 34 for a 32-character field, and their buffers hold 261.
constexpr int kTextChars = 260;

// Starts at 0x21, so a blank (0x20) is refused here, while kPrintable below takes it.
constexpr UiComByteRange kVisible[] = {{0x21, 0x7E}, {0, 0}};
constexpr UiComByteRange kPrintable[] = {{0x20, 0x7E}, {0, 0}};
// An empty double-byte range list: no double-byte character is taken.
constexpr UiComPairRange kNoPairs[] = {{0, 0}};

}  // namespace

const UiCharClass kUserDetailsVisibleClass = {kVisible, kNoPairs, nullptr, nullptr, 4731};
const UiCharClass kUserDetailsPrintableClass = {kPrintable, kNoPairs, nullptr, nullptr, 4732};

namespace {

// UserDetailsFieldOf picks these rows by index, so their order is fixed. 0x2202 contains
// kUserDetailsCoded (0x2000) and kUserDetailsEmptyOk (0x200), 0x202 only the latter: all three
// fields may be empty, and only the passcode is stored coded.
const UserDetailsField kFields[] = {
    {0x202, 32, kUserDetailsVisibleClass},
    {0x2202, 12, kUserDetailsPrintableClass},
    {0x202, 32, kUserDetailsPrintableClass},
};

// Gives null until InitDialog has stored the record, so the callers test for it.
UserDetailsRecord* RecordOf(HWND window) {
  return reinterpret_cast<UserDetailsRecord*>(GetWindowLongPtrW(window, DWLP_USER));
}

// Overwrites a text before it is freed: passcodes do not linger in memory.
void Wipe(WCHAR* text) {
  if (text == nullptr) return;
  // Volatile keeps the compiler from dropping these writes as dead stores, since nothing reads the
  // text afterwards.
  volatile WCHAR* p = text;
  while (*p != 0) *p++ = 0;
}

void WipeAnsi(char* text) {
  if (text == nullptr) return;
  volatile char* p = text;
  while (*p != 0) *p++ = 0;
}

// Entry n (1 minimum, 2 maximum) of the item's records in the driver data.
bool ReadLimit(DddInstance* instance, WORD item, WORD n, LONG* out) {
  DddEntryCopy* entry = nullptr;
  WORD error = 0;
  if (instance == nullptr || CdddGetItemEntry(instance, item, n, &entry, &error) != 1 ||
      entry == nullptr)
    return false;
  const void* value = nullptr;
  const WCHAR* name = nullptr;
  WORD type = 0;
  const DddBlob* extra = nullptr;
  bool ok = false;
  if (CdddGetEntryFields(entry, &value, &name, &type, &extra) == 1 && value != nullptr) {
    // The slot starts at zero and receives just the bytes the type has: 2 for types 2 and 3, 1 for
    // type 8, 4 for the rest. The unused high bytes are therefore zero when DdmValueToInt reads
    // it.
    ULONGLONG slot = 0;
    std::memcpy(&slot, value, type == 2 || type == 3 ? 2 : (type == 8 ? 1 : 4));
    *out = DdmValueToInt(type, &slot);
    ok = true;
  }
  CdddFreeRecord(entry);
  return ok;
}

// The maximum is read only after the minimum succeeded, so a false answer can leave *minimum
// already changed.
bool ReadLimits(DddInstance* instance, WORD item, LONG* minimum, LONG* maximum) {
  return ReadLimit(instance, item, 1, minimum) && ReadLimit(instance, item, 2, maximum);
}

}  // namespace

// Writes *item only for one of the three controls; item may be null when just the field is wanted.
const UserDetailsField* UserDetailsFieldOf(int control, WORD* item) {
  switch (control) {
    case kUserDetailsIdControl:
      if (item != nullptr) *item = kItemUserId;
      return &kFields[0];
    case kUserDetailsPasscodeControl:
      if (item != nullptr) *item = kItemPasscode;
      return &kFields[1];
    case kUserDetailsNameControl:
      if (item != nullptr) *item = kItemUserName;
      return &kFields[2];
    default:
      return nullptr;
  }
}

// An item that cannot be read, or a coded text that cannot be decoded, is shown as an empty
// control and not reported.
void UserDetailsShowStored(HWND window, int control, const UserDetailsRecord* record,
                           const UserDetailsField* field, WORD item) {
  if (record == nullptr || field == nullptr) return;
  const WCHAR* stored = nullptr;
  if (!DdmReadText(item, record->settings, record->deviceBlock, &stored) || stored == nullptr)
    stored = u"";
  if ((field->flags & kUserDetailsCoded) == 0) {
    SetDlgItemTextW(window, control, stored);
    return;
  }
  WCHAR* decoded = nullptr;
  // An empty stored text skips the decoder, matching UserDetailsStoreField, which writes an empty
  // passcode uncoded.
  if (stored[0] != 0 && LibCodeStoredString(2, stored, &decoded) == 1 && decoded != nullptr) {
    SetDlgItemTextW(window, control, decoded);
    // The control has its own copy by now, so the plain passcode is wiped before its memory is
    // given back.
    Wipe(decoded);
    PSMEM_FREE(decoded);
  } else {
    SetDlgItemTextW(window, control, u"");
  }
}

// Builds the message from the item's name and limits. The message box takes the focus and runs its
// own message loop, so EN_KILLFOCUS can bring control back here while it is open; busy makes that
// nested call return without a second box.
void UserDetailsShowError(HWND window, UserDetailsRecord* record, WORD item,
                          const UserDetailsField* field) {
  if (record == nullptr || field == nullptr || record->busy != 0) return;
  const LONG id = field->classes.limitMessageId;
  if (id == kNoMessage) return;
  record->busy = 1;
  LONG minimum = 0, maximum = 0;
  const WCHAR* name = u"";
  WORD type = 0;
  DWORD count = 0;
  DddRecord* info = nullptr;
  WORD error = 0;
  if (CdddGetItemInfo(record->instance, item, &type, &count, &name, &info, &error) != 1 ||
      name == nullptr)
    name = u"";
  // The result is not tested: limits that cannot be read appear as 0 in the message.
  ReadLimits(record->instance, item, &minimum, &maximum);
  WCHAR* text = nullptr;
  const UiFormatArg label(name);
  // Each message takes its own arguments: 425 also wants half the maximum (32 gives 16), 735 no
  // minimum. The classes defined above use 4731 and 4732 and so take the default form.
  switch (id) {
    case 425:
      UiComLoadFormat(&text, 0, 425, {label, minimum, maximum, maximum, maximum / 2});
      break;
    case 735:
      UiComLoadFormat(&text, 0, 735, {label, maximum});
      break;
    default:
      UiComLoadFormat(&text, 0, static_cast<UINT>(id), {label, minimum, maximum});
      break;
  }
  if (text != nullptr) {
    UiComMessageBox(window, kCaptionString, nullptr, MB_ICONWARNING, kUiGivenText, text);
    PSMEM_FREE(text);
  }
  if (info != nullptr) CdddFreeRecord(info);
  record->busy = 0;
}

// Reads the control, checks length and characters, then writes the item. Limits that cannot be
// read count as a refusal, because ok stays false.
int UserDetailsStoreField(HWND window, int control, UserDetailsRecord* record,
                          const UserDetailsField* field, WORD item) {
  if (record == nullptr || field == nullptr) return 0;
  WCHAR text[kTextChars + 1] = {};
  bool ok = false;
  LONG minimum = 0, maximum = 0;
  if (ReadLimits(record->instance, item, &minimum, &maximum)) {
    // Room for one character more than allowed, plus the terminator, so that text that is too long
    // shows up instead of being cut. With maxChars 12 the capacity is 14, and 13 or more typed
    // characters give got = 13, which is refused.
    const int capacity = static_cast<int>(field->maxChars) + 2;
    const UINT got = GetDlgItemTextW(window, control, text, capacity);
    char* ansi = nullptr;
    int length = 0;
    if (static_cast<LONG>(got) <= field->maxChars && UiComToAnsi(text, &ansi, &length)) {
      ok = UiComCheckText(text, field->classes.singleRanges, field->classes.forbiddenSingles,
                          field->classes.pairRanges, field->classes.forbiddenPairs, field->flags,
                          0) != FALSE;
      if (ok) {
        // An empty text passes even when the driver data sets a minimum above 0, provided the
        // field has kUserDetailsEmptyOk. Otherwise the length of the converted single-byte text
        // must lie within both limits, ends included.
        const bool empty = length == 0 && (field->flags & kUserDetailsEmptyOk) != 0;
        ok = empty || (length >= minimum && length <= maximum);
      }
      WipeAnsi(ansi);
      PSMEM_FREE(ansi);
    }
    if (ok) {
      // Only a non-empty text is coded, and the plain passcode is not written if coding fails. An
      // empty one goes through the plain branch, which is what UserDetailsShowStored expects.
      if ((field->flags & kUserDetailsCoded) != 0 && text[0] != 0) {
        WCHAR* coded = nullptr;
        ok = LibCodeStoredString(1, text, &coded) == 1 && coded != nullptr &&
             DdmWriteText(item, record->settings, record->deviceBlock, coded);
        if (coded != nullptr) PSMEM_FREE(coded);
      } else {
        ok = DdmWriteText(item, record->settings, record->deviceBlock, text);
      }
    }
  }
  Wipe(text);
  if (ok) return 1;
  // The message comes first, as its box moves the focus; then the focus returns to the field and
  // the refused text is replaced by the stored one.
  UserDetailsShowError(window, record, item, field);
  SetFocus(GetDlgItem(window, control));
  UserDetailsShowStored(window, control, record, field, item);
  return 0;
}

// Runs while the user is still typing, so it tests only the upper limits and shows no message;
// minimum and characters wait for UserDetailsStoreField. Text that is too long is replaced by the
// whole stored text, not by the text before the last key.
void UserDetailsCheckLength(HWND window, int control, UserDetailsRecord* record,
                            const UserDetailsField* field, WORD item) {
  if (record == nullptr || field == nullptr) return;
  WCHAR text[kTextChars + 1] = {};
  const UINT got = GetDlgItemTextW(window, control, text, static_cast<int>(field->maxChars) + 2);
  bool tooLong = static_cast<LONG>(got) > field->maxChars;
  LONG minimum = 0, maximum = 0;
  char* ansi = nullptr;
  int length = 0;
  if (!tooLong && UiComToAnsi(text, &ansi, &length)) {
    // If the driver data gives no limits, the field's own maxChars still applies.
    tooLong = (ReadLimits(record->instance, item, &minimum, &maximum) && length > maximum) ||
              length > field->maxChars;
    WipeAnsi(ansi);
    PSMEM_FREE(ansi);
  }
  Wipe(text);
  if (tooLong) UserDetailsShowStored(window, control, record, field, item);
}

namespace {

// The OK button needs a user id of at least one character. UserDetailsStoreField accepts an empty
// id, so this demand is made only here. Three characters of room are enough to see whether there
// is a first one.
void UpdateOk(HWND window) {
  WCHAR text[4] = {};
  GetDlgItemTextW(window, kUserDetailsIdControl, text, 4);
  EnableWindow(GetDlgItem(window, kUserDetailsOkButton), text[0] != 0);
}

void InitDialog(HWND window, UserDetailsRecord* record) {
  // Stored before any control is filled, because setting a control's text can send EN_CHANGE to
  // the dialog procedure, which ignores commands without a record.
  SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
  const WORD keep = record->whichSet == 0 ? kItemKeepSet0 : kItemKeepSet1;
  LONG kept = 1;
  // Only a keep item that reads as 0 resets the three texts to their defaults. If it cannot be
  // read, kept stays 1 and the stored texts are shown.
  if (DdmReadInt(keep, record->settings, record->deviceBlock, &kept) && kept == 0) {
    for (WORD item : {kItemUserId, kItemPasscode, kItemUserName}) {
      ULONGLONG value = 0;
      WORD type = 0, error = 0;
      if (CdddGetItemDefault(record->instance, item, &value, &type, &error) != 1) break;
      // Only a text default is a text; a range record's default number
      // stands for an empty text.
      const WCHAR* text = type == kItemTypeText
                              ? reinterpret_cast<const WCHAR*>(static_cast<ULONG_PTR>(value))
                              : nullptr;
      const bool written =
          DdmWriteText(item, record->settings, record->deviceBlock, text != nullptr ? text : u"");
      // Released only after the write, since text may point to the default's own memory.
      CdddFreeItemValue(&value, type);
      if (!written) break;
    }
  }
  const UiUserDetailsField set{record->whichSet};
  UserDetailsSetPasswordCharIn(window, record->settings, record->deviceBlock, &set,
                               kUserDetailsNameControl);
  UserDetailsSetPasswordCharIn(window, record->settings, record->deviceBlock, &set,
                               kUserDetailsIdControl);
  for (int control : {kUserDetailsPasscodeControl, kUserDetailsIdControl, kUserDetailsNameControl}) {
    WORD item = 0;
    const UserDetailsField* field = UserDetailsFieldOf(control, &item);
    // This limits typing only; text set by the program is not cut. It also counts characters,
    // while the driver data's limits are compared with the converted length, so the later checks
    // are still needed.
    SendDlgItemMessageW(window, control, EM_LIMITTEXT, static_cast<WPARAM>(field->maxChars), 0);
    UserDetailsShowStored(window, control, record, field, item);
  }
  UpdateOk(window);
}

}  // namespace

INT_PTR UserDetailsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* record = reinterpret_cast<UserDetailsRecord*>(lParam);
      if (record != nullptr) InitDialog(window, record);
      return TRUE;
    }
    case WM_HELP:
      return TRUE;
    case WM_COMMAND: {
      UserDetailsRecord* record = RecordOf(window);
      const int id = LOWORD(wParam);
      const WORD code = HIWORD(wParam);
      if (record == nullptr) return FALSE;
      if (id == IDOK || id == kUserDetailsOkButton) {
        for (int control :
             {kUserDetailsIdControl, kUserDetailsPasscodeControl, kUserDetailsNameControl}) {
          WORD item = 0;
          const UserDetailsField* field = UserDetailsFieldOf(control, &item);
          // The first refused field stops the loop and keeps the dialog open; fields before it are
          // already written to the record's settings.
          if (UserDetailsStoreField(window, control, record, field, item) == 0) return TRUE;
        }
        EndDialog(window, IDOK);
        return TRUE;
      }
      if (id == IDCANCEL || id == kUserDetailsCancelButton) {
        UiComMessageBox(window, kCaptionString, nullptr, MB_ICONWARNING, kUserDetailsCancelMessage,
                        nullptr);
        // Any result other than IDOK makes DocEventAskUserDetails return -1 and drop its settings
        // copy.
        EndDialog(window, 0);
        return TRUE;
      }
      if (id == kUserDetailsHelpButton) {
        UiDocument document{};
        document.printer = record->printer;
        if (UiDataReadHelpFile(&document) == 1) {
          std::u16string topic(document.helpFile);
          topic += u"::/html/IDH_D_ENTERUSERDETAILS.htm";
          HtmlHelpW(GetDesktopWindow(), topic.c_str(), HH_DISPLAY_TOC, 0);
        }
        return TRUE;
      }
      WORD item = 0;
      const UserDetailsField* field = UserDetailsFieldOf(id, &item);
      if (field == nullptr) return FALSE;
      // A field is written as soon as the user leaves it, not only at OK.
      if (code == EN_KILLFOCUS) UserDetailsStoreField(window, id, record, field, item);
      if (code == EN_CHANGE) UserDetailsCheckLength(window, id, record, field, item);
      if (id == kUserDetailsIdControl) UpdateOk(window);
      return TRUE;
    }
    case WM_DESTROY: {
      const UserDetailsRecord* record = RecordOf(window);
      UiDocument document{};
      document.printer = record != nullptr ? record->printer : nullptr;
      // Help is closed only if the driver's help window exists, as HH_CLOSE_ALL closes every help
      // window this process opened.
      if (UiDataReadHelpFile(&document) == 1 &&
          HtmlHelpW(GetDesktopWindow(), document.helpFile, HH_GET_WIN_HANDLE,
                    reinterpret_cast<DWORD_PTR>(kUiHelpWindowType)) != nullptr)
        HtmlHelpW(nullptr, nullptr, HH_CLOSE_ALL, 0);
      return FALSE;
    }
    default:
      return FALSE;
  }
}

// ---------------------------------------------------- document-start prompt

int DocEventAskUserDetails(HANDLE printer, HDC dc, void* settings, void* deviceBlock,
                           DddInstance* instance) {
  (void)dc;
  // Returns 1 when printing may go on, whether the prompt was answered or not needed, and -1 for
  // missing blocks, a cancelled prompt or a dialog that could not be opened.
  if (settings == nullptr || deviceBlock == nullptr) return -1;
  LONG which = 0, promptOn = 0, detailsOn = 0, selected = 0;
  DdmReadInt(kItemWhichPrompt, nullptr, deviceBlock, &which);
  // A zero choice picks item 4656, giving whichSet 1 and later keep item 4658; any other choice
  // picks 4657, whichSet 0 and keep item 4659.
  const WORD selectedItem = which != 0 ? kItemPromptSet0 : kItemPromptSet1;
  if (!DdmReadInt(kItemPromptOn, nullptr, deviceBlock, &promptOn) || promptOn == 0 ||
      !DdmReadInt(kItemDetailsOn, nullptr, deviceBlock, &detailsOn) || detailsOn == 0 ||
      !DdmReadInt(selectedItem, nullptr, deviceBlock, &selected) || selected != 1)
    return 1;
  // The dialog writes fields before OK is pressed, so it works on a copy. The caller's settings
  // must be kSettingsBufferSize bytes long, as that much is copied both ways. The device block is
  // passed on directly, without a copy.
  auto copy = std::make_unique<BYTE[]>(kSettingsBufferSize);
  std::memcpy(copy.get(), settings, kSettingsBufferSize);
  UserDetailsRecord record{printer, copy.get(), deviceBlock, instance, 0,
                           selectedItem == kItemPromptSet1 ? 1u : 0u, 0};
  const INT_PTR answer =
      DialogBoxParamW(UiGetResourceModule(), MAKEINTRESOURCEW(kUserDetailsTemplate),
                      GetActiveWindow(), UserDetailsDlgProc, reinterpret_cast<LPARAM>(&record));
  if (answer != IDOK) return -1;
  std::memcpy(settings, copy.get(), kSettingsBufferSize);
  UserSettingInfo info{};
  // Saving the details for the user is an extra step: if it fails, the answer is still 1.
  if (UsrRegBuildUserSettingInfo(printer, deviceBlock, &info) == 1)
    UsrRegSaveUserSettingInfo(printer, &info, 0);
  return 1;
}
