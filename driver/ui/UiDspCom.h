// Functions several pages share: the font items written from a chosen
// font, control labels with mnemonics from resource strings or driver-data
// item names, the note row of the Tray/Output sub-dialog, and the page
// procedures of the common shape.
#pragma once

#include "driver/ui/UiCtrlTable.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// The font item sets.
inline constexpr int kUiFontSetHeaderFooter = 1;
inline constexpr int kUiFontSetJobStamp = 2;
inline constexpr int kUiFontSetItems = 9;

// The marker of a mnemonic text, and the room of label parts.
inline constexpr UINT kUiStringMnemonicMarker = 5195;
inline constexpr int kUiLabelChars = 128;
inline constexpr int kUiLabelPartChars = 16;
// A label with its mnemonic, extra text, mnemonic text and suffix.
inline constexpr int kUiFullLabelChars = 2 * kUiLabelChars + 2 * kUiLabelPartChars + 2;

// Writes the nine items of a font set from the sheet's font entry of the
// set's face item (or the list's first screen face); for device fonts the
// face item is left as it is. 1 with a new list of the written ids (PsMem,
// may be null when nothing was written) and their count; 0 (no list) when
// a write fails.
int UiDspComApplyFontItems(UiCtrlContext* context, WORD** ids, LONG* count, void* settings,
                           void* device, int set);
// The three strings joined ("%s%s%s"; at most 128, 16 and 128 characters;
// ids -3 are left out) into `out` of kUiFullLabelChars. 1, or 0 when the
// first string does not load.
int UiDspComJoinStrings(HINSTANCE module, WCHAR* out, LONG first, LONG second, LONG third);
// Copies `label` into `out` (kUiFullLabelChars) with "&" before the first
// letter (either case) equal to the character after `marker` in
// `mnemonic`. 1 when a letter was marked.
int UiDspComPlaceMnemonic(WCHAR* out, const WCHAR* label, const WCHAR* mnemonic,
                          const WCHAR* marker);
// The label with its mnemonic placed, then `extra`, then (when no letter
// was marked) the whole mnemonic text, then the suffix. 1, or 0.
int UiDspComMakeLabel(HINSTANCE module, WCHAR* out, const WCHAR* label, LONG mnemonicId,
                      LONG suffixId, const WCHAR* extra);
int UiDspComMakeLabelFromString(HINSTANCE module, WCHAR* out, LONG labelId, LONG mnemonicId,
                                LONG suffixId, const WCHAR* extra);
// The label from the driver-data name of a setting item.
int UiDspComItemLabel(HWND page, WCHAR* out, WORD itemId, LONG mnemonicId, LONG suffixId,
                      const WCHAR* extra);

// The own handler of the note row of the Tray/Output sub-dialog: the note
// and control 1573 are shown only for the output settings that have it.
LONG_PTR UiDspComNoteVisibilityHandler(UiCtrlContext* context, UINT message, WPARAM wParam,
                                       LPARAM lParam, const UiCtrlRow* row, const void* extra);
inline constexpr int kUiNoteCompanion = 1573;

// Page procedures.
INT_PTR TrayOutputSubDlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR ReplacementPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
