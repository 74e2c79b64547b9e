// The common helpers of the user interface beside those the settings core
// calls (driver/settings/changes/UiCom.h): the resource module, texts and
// message boxes from resource strings, range texts and unit labels, the
// conflict messages collected when a sheet opens, and the small tests of
// modes and environment. Lists, number texts, code-page texts and fonts
// have their own files (UiComLists.h, UiComNumber.h, UiComText.h,
// UiComFont.h).
#pragma once

#include <initializer_list>

#include "driver/settings/changes/UiCom.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

struct DddInstance;
struct ResModule;

// The resource file loaded as a data module (LibGetResourceInstance); null
// when it is missing, and every caller then fails its step.
HINSTANCE UiGetResourceModule();

// Resource strings of these helpers.
inline constexpr UINT kUiStringWarningCaption = 265;
inline constexpr UINT kUiStringDefaultFace = 436;
inline constexpr UINT kUiStringMillimetres = 460;
inline constexpr UINT kUiStringInches = 461;
inline constexpr UINT kUiStringRangeFormat = 730;
inline constexpr UINT kUiStringSecondScreenFace = 731;
inline constexpr UINT kUiStringFirstDeviceFont = 732;
inline constexpr UINT kUiStringSecondDeviceFont = 733;
inline constexpr UINT kUiStringConflictList = 711;
// A string id that says "use the text given".
inline constexpr int kUiGivenText = -3;

// One argument of a format string: a text (for "%s") or a number (for
// "%d", "%i", "%u", "%x", "%X"; an "l" or "h" size is allowed).
struct UiFormatArg {
  UiFormatArg(const WCHAR* text) : isText(true), text(text) {}      // NOLINT: arguments convert
  UiFormatArg(LONG number) : number(number) {}                      // NOLINT
  UiFormatArg(DWORD number) : number(static_cast<LONG>(number)) {}  // NOLINT
  bool isText = false;
  const WCHAR* text = nullptr;
  LONG number = 0;
};

// Formats `format` with `args` into a new tracked text of `capacity`
// characters. Each conversion must take the kind of its argument and there
// must be one argument per conversion; the result must be shorter than
// capacity - 1 characters. Null otherwise.
WCHAR* UiComFormatText(const WCHAR* format, int capacity, std::initializer_list<UiFormatArg> args);

// Loads string `stringId` of the resource module and formats it with `args`
// into a new tracked text (capacity 0 or less means 256). TRUE with the
// text; FALSE with `text` null when the string is missing, an argument does
// not match its conversion or the result is not shorter than capacity - 1.
BOOL UiComLoadFormat(WCHAR** text, int capacity, UINT stringId,
                     std::initializer_list<UiFormatArg> args);

// A message box with the caption of string `captionId` (at most 128
// characters) and the text of string `textId` (at most 256), or the texts
// given where an id is kUiGivenText. MessageBoxW's answer; -1 when the
// caption string cannot be loaded or there is no text.
int UiComMessageBox(HWND window, int captionId, const WCHAR* caption, UINT type, int textId,
                    const WCHAR* text);

// Tells the user that help or a document could not be shown (string 5460,
// a warning with caption 265).
void UiComShowNotOpened(HWND window);
// Tells the user that a document to be shown is not where it is looked for
// (string 5462 with its path, a warning with caption 265).
void UiComShowMissing(HWND window, const WCHAR* path);

// "low - high unit" by format string 730: both bounds as fixed-point texts
// with `decimals` places, the unit from string 460 (millimetres) or 461
// (inches). A new tracked text; 1, or 0 with `text` null.
int UiComFormatRange(HINSTANCE module, LONG low, LONG high, int decimals, BOOL inch, WCHAR** text);
// Puts string 460 or 461 into each control of the 0-terminated id list.
// 1; 0 when the string cannot be loaded.
int UiComSetUnitLabels(HWND window, BOOL inch, const int* controlIds);

// Which checks UiComCheckConflicts runs.
inline constexpr DWORD kUiCheckIdAndPasscode = 0x1;
inline constexpr DWORD kUiCheckDeviceOptions = 0x2;

// The conflict messages of a sheet that opens. With kUiCheckIdAndPasscode
// the device check of the user id and pass code; for a document sheet the
// papers whose stored sizes changed (their stored margins are reset and the
// list of them goes to message 0); with kUiCheckDeviceOptions the tiled
// output check (message 0, or 1 when 0 is taken). `messages` receives a new
// pair, or null when nothing is to be said. 1 done, 0 failed (no pair).
int UiComCheckConflicts(const ResModule* module, HANDLE printer, DddInstance* instance,
                        void* settings, void* device, BOOL checkForms, DWORD checks,
                        BOOL documentSheet, int stringId, UiComMessages** messages);
// Message n of a pair (status 0), or null with status 1 for n outside 0-1
// or no pair. `status` may be null.
const WCHAR* UiComGetMessageText(const UiComMessages* messages, int n, int* status);
// Frees a pair and its texts and clears the pointer.
void UiComFreeMessages(UiComMessages** messages);

// TRUE when a REG_DWORD value "WriteCheck" = 1 can be written into the root
// of HKEY_LOCAL_MACHINE (it is deleted again).
BOOL UiComHasAdminRights();
// 2 for a model of class 1 (monochrome), else 1; -1 on error.
int UiComGetColorClass(DddInstance* instance);
// 1 (monochrome) when the model class is 1 or item 270 is 1, else 2
// (colour); -1 on error.
int UiComGetColorMode(void* settings, DddInstance* instance);
// TRUE when the document's feature bits have any of `bits`.
BOOL UiComTestFeatureBit(const UiDocument* document, DWORD bits);
// The document's units flag becomes 1 (inch) for v = 1, else 0.
void UiComSetUnitsFlag(UiDocument* document, int v);
// Reads a setting item from the context's working settings into `value` (an
// 8-byte slot laid out as ItemGetValue gives it). FALSE for pseudo items and
// items that cannot be read.
BOOL UiComGetItemValue(const UiCtrlContext* context, WORD itemId, ULONGLONG* value);
