// The device sheet's Configuration page (slot 5), its paper output dialog
// (slot 25) and the version information rows (slot 9): their control rows,
// their procedures and the row handlers of their own.
#pragma once

#include <array>
#include <map>

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "driver/ui/UiMsg.h"
#include "platform/win/win_types.h"

extern const UiCtrlRow kUiConfigurationRows[];
extern const UiCtrlRow kUiVersionInfoRows[];
extern const UiCtrlRow kUiPaperOutputRows[];
extern const UiCtrlRow kUiPrintToFileRows[];
extern const UiCtrlRow kUiCustomPaperRows[];
inline constexpr WORD kUiCustomPaperRowCount = 13;
inline constexpr WORD kUiPrintToFileRowCount = 7;
inline constexpr WORD kUiConfigurationRowCount = 15;
inline constexpr WORD kUiVersionInfoRowCount = 6;
inline constexpr WORD kUiPaperOutputRowCount = 5;
// The papers' 80 device-block flag items the paper output dialog sets (5494
// onwards); the Configuration page's Paper Output button stands for them.
inline constexpr WORD kUiPaperOutputFlagCount = 80;
extern const std::array<UiCtrlItemRef, kUiPaperOutputFlagCount> kUiPaperOutputFlagItems;

// The characters the text fields of the Configuration page and its
// dialogs take: single-byte letters, digits, symbols, blanks and half-width
// kana, and double-byte characters. A folder name leaves out the characters
// no path may hold (* ? " < > |), a file name also the separators (\ / :).
struct UiCharClass;
extern const UiCharClass kUiConfigNameClass;    // row 1343, message 425
extern const UiCharClass kUiConfigFolderClass;  // row 1767, message 425
extern const UiCharClass kUiConfigFileClass;    // row 1554, message 5146

// The state of each open sub-dialog that keeps one, by its window: from the
// dialog's opening to its end, so that two dialogs never share it.
template <typename State>
class ConfigDialogStates {
 public:
  State* Of(HWND dialog) {
    auto it = states_.find(dialog);
    return it != states_.end() ? &it->second : nullptr;
  }
  void Keep(HWND dialog, const State& state) { states_[dialog] = state; }
  void Forget(HWND dialog) { states_.erase(dialog); }

 private:
  std::map<HWND, State> states_;
};

INT_PTR ConfigurationPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The sub-dialogs the Configuration page opens: user details setup (slot
// 23), custom paper sizes (24), print to file (26).
INT_PTR UserDetailsSetupDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR CustomPaperDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR PrintToFileDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The procedure of a sub-dialog of the Configuration page that keeps state
// of its own: `init` and `command` (when given) take the places of the
// common WM_INITDIALOG and WM_COMMAND handling, and `forget` drops the
// dialog's state when its window goes.
INT_PTR ConfigSubDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LONG slot,
                            UiMsgHandler init, UiMsgHandler command, void (*forget)(HWND));

// ------------------------------------------------------ Configuration page

// The user identification kind (item 4615) and the item the user name row
// edits for it: 5 the text of item 4638, 0 the job's login name (pseudo
// item 36887), any other value the text of item 4609.
WORD ConfigUserNameItem(LONG kind);
// Row 1062: the combo box, shown disabled on a sheet that is not editable.
LONG_PTR UiDspHdrUserKindHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);
// Row 1090: the defaults button; on a sheet that is not editable it resets
// the page's nine device items only.
LONG_PTR UiDspHdrDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);
// Row 1343: the user name edit bound to the item the kind chooses.
LONG_PTR ConfigUserNameHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                               const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ version rows

// The version number text, "1.8.8" whatever the driver data says.
void VersionNumberText(WCHAR* text, int chars);
// Element 0 of driver data header text `field` into the row's control; a
// missing field leaves the control as it is. 1 when a text was set.
int VersionSetHeaderText(UiCtrlContext* context, const UiCtrlRow* row, int which);
LONG_PTR VersionRowNumberHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);
LONG_PTR VersionRowModelHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);
LONG_PTR VersionRowModelNoteHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                    LPARAM lParam, const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ paper output dialog

INT_PTR UiDspFtsPaperDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Reads every paper's state from its device item into the dialog's own
// copies, fills the paper list and the state box. 1, or 0 on a failure
// (a paper the table lacks ends the filling).
int UiDspFtsPaperInit(UiCtrlContext* context);
int UiDspFtsFillPaperList(UiCtrlContext* context);
// Rewrites line `index` with `state` and keeps the state as the paper's.
int UiDspFtsSetPaperLine(UiCtrlContext* context, LONG index, LONG state);
int UiDspFtsFillStateCombo(HWND dialog);
// The working state of a paper of the open dialog: 1, or 0 when the dialog
// or the paper is unknown.
int UiDspFtsFindState(HWND dialog, LONG paperId, LONG* state);
// Sets each item whose state changed. 1, or 0 at the first failure.
int UiDspFtsWriteStates(UiCtrlContext* context);
// A custom paper's line text: its name and string 703 with its width and
// height in whole millimetres; the entry's name when the paper cannot be
// read. 1 when the size was added.
int UiDspFtsCustomPaperName(void* settings, void* device, LONG paperId, const WCHAR* entryName,
                            WCHAR* out, int chars);
LONG_PTR UiDspFtsPaperListHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspFtsStateComboHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspFtsOkHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                           const UiCtrlRow* row, const void* extra);
LONG_PTR UiDspFtsDefaultsHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                 const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ custom paper sizes

// A size text in tenths of a millimetre (unit 0) or hundredths of an inch
// (unit 1): digits, then an optional point with at most one (two) digits;
// a point with nothing after it counts as none. -1 for any other text.
LONG CustomPaperParseSize(const WCHAR* text, int unit);
// The text of a size: whole part, point and tenths (unit 0) or two digits
// of hundredths (unit 1). `text` holds at least 16 characters.
void CustomPaperFormatSize(LONG value, WCHAR* text, int unit);
// The size limits of the custom papers, tenths of a millimetre.
struct CustomPaperLimits {
  LONG minWidth, minHeight, maxWidth, maxHeight;
};
inline constexpr LONG kCustomPaperRangeMessage = 700;
inline constexpr LONG kCustomPaperWiderMessage = 379;
inline constexpr LONG kCustomPaperLowerMessage = 377;
// The test of a new width (side 0) or height (side 1) against the limits
// and the slot's other side: 0 accepted, else the message string: 700 out
// of range, 379 wider than a valid height, 377 lower than a valid width.
LONG CustomPaperTestSide(const CustomPaperLimits& limits, int side, LONG value, LONG other);
// A stored size as the edits show it: tenths of a millimetre, or
// hundredths of an inch for unit 1.
LONG CustomPaperShownValue(LONG tenthsMm, int unit);
// An entered size as stored: inches converted back and held within
// [low, high]; millimetres as they are.
LONG CustomPaperStoredValue(LONG value, int unit, LONG low, LONG high);
// A line of the slot list: "name<TAB>www x hhh mm<TAB>user name", the
// sizes in whole millimetres always. 1, or 0 when it does not fit.
int CustomPaperListLine(const WCHAR* displayName, LONG width, LONG height, const WCHAR* userName,
                        WCHAR* out, int chars);

// The ten custom paper slots of the open dialog.
inline constexpr int kCustomPaperSlots = 10;
inline constexpr int kCustomPaperNameChars = 33;
// The size of a slot whose spooler form cannot be read.
inline constexpr WORD kCustomPaperDefaultWidth = 2970;
inline constexpr WORD kCustomPaperDefaultHeight = 4200;
struct CustomPaperSlot {
  WCHAR displayName[kCustomPaperNameChars];  // "Custom Size" and the slot number
  WORD paperId;                              // the paper whose margins are checked
  WORD width, height;                        // tenths of a millimetre
  WCHAR userName[kCustomPaperNameChars];     // empty for none
};
// The slots and what the dialog keeps besides them.
struct CustomPaperList {
  CustomPaperSlot slots[kCustomPaperSlots];
  CustomPaperLimits limits;    // of the last paper that allows custom sizes
  WORD widthSpin, heightSpin;  // last positions the spins reported
  WORD messageShown;           // a size message was just shown: the next leave is not tested
  WORD unit;                   // 0 millimetres, 1 inches
  int mayWriteForms;           // the user may write under HKEY_LOCAL_MACHINE
  int mayWriteNames;           // the user is an administrator
};
// Fills the list from the driver data's papers, the printer's forms and
// the settings. 1, or 0 for a missing argument.
int CustomPaperLoadSlots(UiDocument* document, void* settings, void* device, CustomPaperList* list);
// The list of an open custom paper dialog; null for none.
const CustomPaperList* CustomPaperListOf(HWND dialog);
// Tests the text of the width (side 0) or height (side 1) edit of the
// selected slot: range, never wider than high, the margins. An accepted
// value is kept in the slot and shown again (1); a refused one shows its
// message, the edit shows the kept value and gets the focus (0).
int CustomPaperTestEntry(HWND dialog, int side);
// One spin step (`step` -1 or +1 unit as shown) of a side from `value`,
// with the slot's other side: 0 with the clamped value in `next`, or the
// message of a refused step (379, 377).
LONG CustomPaperSpinStep(const CustomPaperLimits& limits, int side, int unit, LONG value,
                         LONG other, LONG step, LONG* next);
// OK's writing: each slot's form (only when the user may write forms) and
// its width and height items; each slot's user name item; in the working
// settings and the printer's shared device block. 1 done, 0 when nothing
// was stored.
int CustomPaperWriteForms(UiDocument* document, void* settings, void* device,
                          const CustomPaperList* list);
int CustomPaperWriteNames(UiDocument* document, void* settings, void* device,
                          const CustomPaperList* list);

// ------------------------------------------------------ print to file

// The most characters of the folder of the printed files (item 4635).
inline constexpr int kPrintToFileFolderChars = 128;
// Browses for the folder: a chosen folder goes into item 4635, the device
// setting edit 1767 shows and the job output saves into;
// one longer than the item holds is refused with a message and the folder
// stays as it was. 1 when a folder was kept, 0 otherwise (also on Cancel).
int PrintToFileBrowseFolder(UiCtrlContext* context);
LONG_PTR PrintToFileBrowseHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                  LPARAM lParam, const UiCtrlRow* row, const void* extra);
// Rows 1767 and 1554, the folder and the file name: live texts whose
// character classes refuse some characters. A text with a refused
// character is not taken as it is typed or when the field loses the focus;
// OK (or leaving the dialog) tells the field's message, shows the text last
// taken again and keeps the dialog open.
LONG_PTR PrintToFileTextHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);

// ------------------------------------------------------ user details setup

extern const UiCtrlRow kUiUserDetailsRows[];
inline constexpr WORD kUiUserDetailsRowCount = 12;
// The value of the current set's switch item (4656 + item 4645's set).
// 1, or 0 when it cannot be read.
int UserDetailsReadSwitch(const UiCtrlContext* context, BYTE* out);
// Rows with one item per set: the row edits the current set's item.
LONG_PTR UserDetailsSetItemHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                   LPARAM lParam, const UiCtrlRow* row, const void* extra);
// Row 5405, the user name: the login name (read only) or the set's typed
// name, as the kind in combo box 5399 says.
LONG_PTR UserDetailsNameHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);
// Row 5407, the identification: the set's item, its coded copy on models
// that keep pass codes coded; emptied when the kind changes.
LONG_PTR UserDetailsIdHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                              const UiCtrlRow* row, const void* extra);
// The row without a control: a read-only sheet in set 0 disables the dialog.
LONG_PTR UserDetailsPageHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                                const UiCtrlRow* row, const void* extra);

// One row of the table that maps a set's kind to the item its row edits.
struct UiUserItemMapRow {
  BYTE key;
  WORD keptValue;
  WORD value;
  WORD itemId;
};
inline constexpr int kUiUserItemMapRows = 4;
// The value record the mapped row offers: {5399, value kept, 1, value,
// value to store}.
struct UiUserItemValue {
  WORD control;
  WORD keptValue;
  WORD one;
  WORD value;
  WORD storeValue;
};
// The item a value and key byte map to through the four rows, with the
// value to keep; no match (or a value of 0 without feature bit 0x80000)
// gives item 36903 and 0. Items 4636 and 4651 become their coded copies
// (4653, 4652; `coded` 1) under feature bit 0x200000. 1, or 0 for a
// missing argument.
int UiDspHdrMapUserItem(const UiDocument* document, WORD value, BYTE key,
                        const UiUserItemMapRow* rows, WORD storeValue, UiUserItemValue* record,
                        WORD* itemId, int* coded);
