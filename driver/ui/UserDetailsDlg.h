// The user details prompt: a modal dialog (template 5410) that asks for the
// user id, the passcode and the user name (device-block items 4664, 4665,
// 4666) before a document is printed. Each field is checked against its
// characters and the driver data's length limits; the passcode is kept only
// in the settings core's coded form and is never logged.
#pragma once

#include "driver/ui/UiComText.h"
#include "platform/ui/dialog.h"
#include "platform/win/win_types.h"

struct DddInstance;

inline constexpr int kUserDetailsTemplate = 5410;
inline constexpr int kUserDetailsIdControl = 5412;
inline constexpr int kUserDetailsPasscodeControl = 5414;
inline constexpr int kUserDetailsNameControl = 5416;
inline constexpr int kUserDetailsOkButton = 1092;
inline constexpr int kUserDetailsCancelButton = 1091;
inline constexpr int kUserDetailsHelpButton = 1341;
inline constexpr int kUserDetailsCancelMessage = 4734;

// The record the prompt works on (its init parameter, kept in DWLP_USER).
struct UserDetailsRecord {
  HANDLE printer;
  void* settings;
  void* deviceBlock;
  DddInstance* instance;
  DWORD reserved;
  DWORD whichSet;  // 1: the set of item 4656, 0: of item 4657
  DWORD busy;      // a message box is up
};

// Flags of a field.
inline constexpr WORD kUserDetailsEmptyOk = 0x200;
inline constexpr WORD kUserDetailsCoded = 0x2000;

// The character classes of the user details: visible single-byte
// characters without blanks (message 4731), and printable ones with blanks
// (message 4732). The setup dialog's rows check with the same classes.
extern const UiCharClass kUserDetailsVisibleClass;
extern const UiCharClass kUserDetailsPrintableClass;

struct UserDetailsField {
  WORD flags;
  LONG maxChars;
  UiCharClass classes;
};

// The field of a control and its item; null for another control.
const UserDetailsField* UserDetailsFieldOf(int control, WORD* item);

INT_PTR UserDetailsDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Stores the control's text in its item: 1, or 0 refused (the message shown,
// the focus and the stored text put back).
int UserDetailsStoreField(HWND window, int control, UserDetailsRecord* record,
                          const UserDetailsField* field, WORD item);
// The field's limit message, once at a time.
void UserDetailsShowError(HWND window, UserDetailsRecord* record, WORD item,
                          const UserDetailsField* field);
// Puts the stored text back when the control holds more than the limits.
void UserDetailsCheckLength(HWND window, int control, UserDetailsRecord* record,
                            const UserDetailsField* field, WORD item);
// The item's stored text into the control (decoded for a coded field).
void UserDetailsShowStored(HWND window, int control, const UserDetailsRecord* record,
                           const UserDetailsField* field, WORD item);
