// Push buttons, check boxes and state controls of the control tables. A
// button row runs one of nine actions (close a sub-dialog with OK or Cancel,
// restore the page's defaults, open a sub-dialog or a sub-sheet on a copy of
// the settings, show help, choose a file, open a document); a check box binds
// a box to a two-value item; a state row only follows the constraint state of
// its item.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/ui/common_dialogs.h"
#include "platform/win/win_types.h"

struct UiCharClass;

// Actions of UiButtonSpec beside those of UiCtrlTable.h.
inline constexpr LONG kUiButtonOpenDialog = 4;
inline constexpr LONG kUiButtonOpenSheet = 5;
inline constexpr LONG kUiButtonNone = 7;
inline constexpr LONG kUiButtonChooseFile = 8;
inline constexpr LONG kUiButtonOpenDocument = 9;
// The document id of action 9 that names the driver data file's header
// string 30.
inline constexpr LONG kUiDocumentFromData = -3;

// A sub-dialog (action 4: `pages` is its one page descriptor) or a sub-sheet
// (action 5: `descCount` page descriptors).
struct UiSubDialogSpec {
  const UiPageDesc* pages;
  WORD descCount;
  LONG startTemplateId;  // -3: the first page
  DWORD checkFirst;      // 1: the engine is asked about checkItemId first
  SHORT checkItemId;
};

// The check callback of a chosen file: non-zero accepts the path.
using UiFileCheck = BOOL (*)(UiCtrlContext* context, const WCHAR* path, int nameOffset,
                             int extensionOffset);

// Bits of UiFileChoiceSpec::checkFlags.
inline constexpr BYTE kUiFileCheckFolderChars = 0x01;
inline constexpr BYTE kUiFileCheckNameChars = 0x02;
inline constexpr BYTE kUiFileLimitFolder = 0x04;
inline constexpr BYTE kUiFileLimitName = 0x08;
inline constexpr BYTE kUiFileLimitPath = 0x10;
inline constexpr BYTE kUiFileDropExtension = 0x20;
// Dialog flags -1: the chooser's usual flags.
inline constexpr LONG kUiFileUsualFlags = -1;

struct UiFileChoiceSpec {
  DWORD filterTextId;
  DWORD filterPatternId;
  DWORD filterIndex;
  LONG maxNameLength;  // ANSI bytes
  LONG maxFolderLength;
  LONG maxPathLength;
  LONG tooLongMessageId;  // -3 none
  LONG refusedMessageId;  // -3 none
  SHORT nameItem;         // initial file name
  LONG folderStringId;    // initial folder, -3 none
  SHORT folderDefaultItem;
  DWORD titleId;
  LONG dialogFlags;
  DWORD defaultExtensionId;
  UiFileCheck check;
  WORD folderResultItem;  // 0 none
  WORD nameResultItem;
  WORD pathResultItem;
  BYTE checkFlags;
  const UiCharClass* folderClass;  // with its message id
  const UiCharClass* nameClass;
};

// The block a file dialog works in.
inline constexpr int kUiFileBufferChars = 261;
inline constexpr int kUiFileTitleChars = 127;
inline constexpr int kUiFilterChars = 2 * kUiFileTitleChars + 3;
struct UiFileDialogBlock {
  WCHAR folder[kUiFileBufferChars];
  WCHAR file[kUiFileBufferChars];
  WCHAR title[kUiFileTitleChars];
  WCHAR defaultExtension[kUiFileTitleChars];
  WCHAR filter[kUiFilterChars];
  OPENFILENAMEW dialog;
};

// The room of an expanded folder text, its terminator included.
inline constexpr int kUiExpandChars = 264;

// Resource strings of the buttons.
inline constexpr UINT kUiStringSubSheetCaption = 76;
inline constexpr LONG kUiStringFolderLimits = 448;

// ---------------------------------------------------------------- buttons

LONG_PTR UiCtBtnHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiCtrlRow* row, const void* extra);
// Runs the button's action with the action number in the context's value
// slot meanwhile. 0.
LONG_PTR UiCtBtnOnClick(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                        const UiCtrlRow* row, const UiButtonSpec* spec);
// OK of a sub-dialog: when no row objects to UIM_QUERY, the rows leave and
// store (PSN_KILLACTIVE, PSN_APPLY) and the dialog ends with 1; otherwise
// the page is refreshed. 1 ended, 0 not.
int UiCtBtnCloseOk(HWND dialog, UiCtrlContext* context, const UiCtrlRow* row);
// Cancel of a sub-dialog: UIM_RESET, PSN_KILLACTIVE and PSN_RESET to the
// rows; the dialog ends with 2. 1.
int UiCtBtnCloseCancel(HWND dialog, UiCtrlContext* context, const UiCtrlRow* row);
// Resets the page's items to their defaults and the rest to a consistent
// state, asking the user about the items that had to follow. 1 done, 0
// declined or failed (the settings restored).
int UiCtBtnRestoreDefaults(UiCtrlContext* context, const UiCtrlRow* row);
// Actions 4 and 5: 1 when the dialog ran, 0 when it did not open, -1 on
// failure.
int UiCtBtnOpenSub(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                   const UiButtonSpec* spec);
// The sub-sheet on the copy: 1 closed with changes, 2 cancelled, -1 failure.
int UiCtBtnRunSubSheet(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                       const UiSubDialogSpec* spec, UiSheetParam* copy);
// Action 8: 1 chosen and stored, 2 cancelled, -1 failure.
int UiCtBtnChooseFile(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                      const UiFileChoiceSpec* spec);
// Fills the block for the dialog. 1, or 0 for a missing argument.
int UiCtBtnPrepareFileDialog(HWND page, UiCtrlContext* context, const UiFileChoiceSpec* spec,
                             UiFileDialogBlock* block);
// Checks and stores the chosen file: 0 taken, 1 refused (its message shown),
// -1 failure (the settings as they were).
int UiCtBtnTakeFile(HWND page, UiCtrlContext* context, const UiFileChoiceSpec* spec,
                    const UiFileDialogBlock* block);
// Shows a file message with caption 265 and the warning icon; nothing for
// the ids 0 and -3. 1 shown.
int UiCtBtnFileMessage(HWND page, const UiFileChoiceSpec* spec, LONG messageId);
// Expands a folder variable ("%SYSTEM%", "%ICM%", "%DRIVER%") into `out`
// (kUiExpandChars characters): the text before the variable, then its
// folder; text after the closing "%" is dropped. A text without "%" is
// copied. 1, or 0 (out emptied) for an unknown, empty or unclosed name or a
// result that does not fit.
int UiCtBtnExpandFolder(const WCHAR* text, WCHAR* out);
// Of `ids` (its count in `count`), keeps those the page reset did not list
// and, of those it listed, those whose value now differs from `second`.
// The kept ids move to the front and `count` becomes their number. 1, or 0
// for a missing argument or a failed read.
int UiCtBtnKeepChanged(WORD* ids, LONG* count, const WORD* pageReset, const UiSetDat* working,
                       const UiSetDat* second);
// The state display of a button. 0.
LONG_PTR UiCtBtnShowState(UiCtrlContext* context, UINT message, const UiCtrlRow* row);

// ------------------------------------------------------------- check boxes

LONG_PTR UiCtCheckHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra);
// Value index 0 checks the box, 1 (and any other) clears it; then the row
// state. 1, or 0 without a current value.
int UiCtCheckShow(UiCtrlContext* context, const UiCtrlRow* row);
// A click offers entry 0 (checked) or 1 (unchecked). 0 handled, 1 another
// notification.
int UiCtCheckOnClick(UiCtrlContext* context, WPARAM wParam, const UiCtrlRow* row);

// ------------------------------------------------------------ state rows

LONG_PTR UiCtStateHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                          const UiCtrlRow* row, const void* extra);
