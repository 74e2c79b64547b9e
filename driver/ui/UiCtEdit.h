// Edit controls bound to numeric or text setting items: the records of an
// edit row, the parse of fixed-decimal texts, the unit rules by which
// lengths stored in tenths of a millimetre (or whole millimetres) are shown
// in hundredths (or tenths) of an inch, and the display of a range item's
// bounds on the current page, which the settings core's range message uses.
#pragma once

#include <cstdint>

#include "driver/settings/constraints/CnstFixed.h"
#include "platform/win/win_types.h"

struct UiCharClass;  // UiComText.h

// Flags of UiEditSpec.
inline constexpr WORD kUiEditNumeric = 0x0001;
inline constexpr WORD kUiEditLiveText = 0x0002;
inline constexpr WORD kUiEditSigned = 0x0010;
inline constexpr WORD kUiEditFixedDecimals = 0x0040;
inline constexpr WORD kUiEditDropZero = 0x0100;
inline constexpr WORD kUiEditLenient = 0x0200;  // empty text / surplus decimals cut
inline constexpr WORD kUiEditUnits = 0x0400;    // a length that follows the page's unit
inline constexpr WORD kUiEditSnap = 0x1000;     // the fraction snaps to 0 or 5
inline constexpr WORD kUiEditScrambled = 0x2000;

// Bits of UiEditSpec::checkOn: the events that validate the text.
inline constexpr BYTE kUiEditCheckKillActive = 0x04;
inline constexpr BYTE kUiEditCheckKillFocus = 0x08;
inline constexpr BYTE kUiEditCheckQuery = 0x10;
inline constexpr BYTE kUiEditCheckReset = 0x20;

// The decimals of a numeric edit. The tables' records are constant and
// shared by every sheet of the process; what the unit rule decides for one
// sheet goes into that sheet's UiEditFormat, never here.
struct UiDecimalSpec {
  WORD decimalCount;
  DWORD scaleFlag;  // stored values pass UiComScaleItemValue
};

// The extra record of an edit row (the row's extra points to a pointer to
// it; a combo box with an edit part points to one directly).
struct UiEditSpec {
  WORD flags;
  LONG maxLength;
  const UiCharClass* charClasses;  // and the limit message; none for numbers
  const UiDecimalSpec* decimals;
  BYTE checkOn;
};

// How one edit of one sheet shows its number: the edit record's flags and
// decimals as the unit rule of the sheet's unit leaves them.
struct UiEditFormat {
  WORD flags;
  WORD decimalCount;
  DWORD scaleFlag;
};
// The edit record's own format: its flags, and its decimals (none without a
// decimal record). A null record gives a zeroed format.
UiEditFormat UiCtEditSpecFormat(const UiEditSpec* spec);

// Directions of the unit rule.
inline constexpr int kUiEditToStored = 1;
inline constexpr int kUiEditToShown = 2;

// Parses a fixed-decimal number of `decimalCount` places (0-9) into an
// integer scaled by 10 to that power: "7." gives 700 with 2 places; more
// than one point, a part that is no number, or more places than allowed
// (unless kUiEditLenient cuts them) is refused. With kUiEditSnap the first
// typed decimal snaps down to 0 (1-4) or 5 (6-9). 1 with the value, 0
// refused (value untouched).
int UiCtEditParseDecimal(const char* text, LONG* value, int decimalCount, DWORD flags);

// The unit rule of item `itemId` for the unit of the page's sheet: turns the
// low 16 bits of `value` into the stored (kUiEditToStored) or shown
// (kUiEditToShown) unit, the high 16 bits kept, and sets the shown decimals
// and the fixed-decimal flag in `format` (optional). 1 when the item has a
// unit rule; 0 with the value passed through otherwise.
int UiCtEditConvertUnits(HWND page, int direction, WORD itemId, WORD valueType, LONG value,
                         LONG* out, UiEditFormat* format);
// The same for a given unit (inch TRUE when the page shows inches).
int UiCtEditConvertUnitsFor(BOOL inch, int direction, WORD itemId, LONG value, LONG* out,
                            UiEditFormat* format);

// The display of a range item's bounds from the edit row of the page of
// `window` that shows the item (CnstRangeDisplayProvider). Installed for the
// settings core by UiCtEditInstallRangeDisplay.
int UiCtEditRangeDisplay(HWND window, WORD itemId, BOOL narrow, CnstRangeDisplay* display);
void UiCtEditInstallRangeDisplay();

// ------------------------------------------------------------ the control

struct UiCtrlContext;
struct UiCtrlRow;

// The run-time state of one edit of one page, kept in keep-data list 0
// under the control id from PSN_SETACTIVE until the page is left, applied
// or reset. A live-text edit keeps its text as stored and as shown, each in
// a buffer of maxLength + 1 characters; other edits keep none.
struct UiEditKept {
  WCHAR* stored;
  WCHAR* shown;
  DWORD spinStepping;  // set while the partner spin steps the value
  DWORD messageShown;  // set while the limit message is open
};

// The type handler of edit rows (the extra record points to a pointer to
// the edit record).
LONG_PTR UiCtEditHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra);
// At PSN_SETACTIVE: the text limit, the value, the kept record. 1, or 0.
int UiCtEditInit(HWND page, UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec);
// Writes the row's current value into the control and, on an editable
// sheet, applies the row's state. 1, or 0.
int UiCtEditShow(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec);
// Reads the typed text (at most maxLength characters) in the format given.
// 0 ok (a number in `value`, or a new tracked text in `text` for a text
// edit, which the caller frees), -2 refused (a number: the upper limit + 1),
// -1 failure.
int UiCtEditReadInput(UiCtrlContext* context, const UiCtrlRow* row, LONG* value, WCHAR** text,
                      const UiEditSpec* spec, const UiEditFormat* format, BOOL check);
// Offers the typed value: 3 disabled or unchanged, 2 refused (focus back on
// the edit), 1 made, -1 failure.
int UiCtEditCommit(UiCtrlContext* context, UINT message, const UiCtrlRow* row,
                   const UiEditSpec* spec, BOOL check);
// The commit as a validation answer: 1 stay on the page, 0 go on. Nothing
// is validated while a cancel button runs (the context's value 2) or at
// PSN_RESET.
int UiCtEditValidate(UiCtrlContext* context, UINT message, const UiCtrlRow* row,
                     const UiEditSpec* spec, BOOL check);
// The keystroke path of a live-text edit.
int UiCtEditLiveChange(UiCtrlContext* context, const UiCtrlRow* row, const UiEditSpec* spec);
// Shows the limit message of a text edit once: the message id that follows
// its character classes (-3 none) formatted with the item's name and the
// row's limits (for control 1343 the upper limit is maxLength), caption
// string 265, warning icon. Nothing while the message is open already or
// without a kept record. 1 shown, 0 not.
int UiCtEditShowLimitMessage(HWND page, UiCtrlContext* context, const UiCtrlRow* row,
                             DWORD controlId, const UiEditSpec* spec);
// The kept record of the row's edit; null for none.
UiEditKept* UiCtEditGetKept(const UiCtrlContext* context, const UiCtrlRow* row);
// Forgets and frees the row's kept record: 1, or 0 for none.
int UiCtEditDropKept(UiCtrlContext* context, const UiCtrlRow* row);
// Frees a kept record, its texts wiped first.
void UiCtEditFreeKept(UiEditKept* kept);

// ------------------------------------------------------------------ spins
// The extra record of a spin row points to an i32 scale flag (1: the item
// passes UiComScaleItemValue before it is shown). The spin steps the value
// of its partner edit, the edit row with the same items.

LONG_PTR UiCtSpinHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra);
// The up-down range: the row's limits, upper in the low word, lower in the
// high word. 1, or 0 without limits.
int UiCtSpinSetRange(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag);
// The up-down position: the item's value. 1, or 0 without a value.
int UiCtSpinSetPos(HWND page, UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag);
// One step to up-down position `position`: the typed value of the partner
// edit moved by the step, in the stored unit and within the limits, offered
// through the change protocol. The protocol's answer, or kUiChangeSame when
// nothing changes, kUiChangeFailed without a partner or limits.
int UiCtSpinStep(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, LONG position);
// The item's value as the spin counts it (scaled with the scale flag). 1,
// or 0 without a value.
int UiCtSpinGetValue(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, LONG* value);
// The number typed in the partner edit, checked, its low 16 bits. 1, or 0
// when nothing acceptable is typed.
int UiCtSpinReadEdit(UiCtrlContext* context, const UiCtrlRow* partner, LONG* typed);
// A value as the spin counts it turned into the stored unit: from
// hundredths (tenths) of an inch when `inch`, then scaled back.
LONG UiCtSpinToStored(WORD itemId, WORD valueType, LONG shown, BOOL inch, LONG scaleFlag);
// WM_VSCROLL of the spin: one step to the position in the high word of
// wParam, the partner edit kept from committing meanwhile. 0 stepped (or
// not the spin's scroll), 1 failed.
int UiCtSpinOnScroll(UiCtrlContext* context, const UiCtrlRow* row, LONG scaleFlag, WPARAM wParam,
                     LPARAM lParam);

// ------------------------------------------------------------ value notes
// The extra record of a value-note row points to an i32 control id (-3
// none) whose value chooses the row's current item.

LONG_PTR UiCtNoteHandler(UiCtrlContext* context, UINT message, WPARAM wParam, LPARAM lParam,
                         const UiCtrlRow* row, const void* extra);
// Shows the note of the current value: the part of its name after the last
// line break (nothing without one). 1, or 0 without a current value.
int UiCtNoteShow(UiCtrlContext* context, const UiCtrlRow* row, const LONG* controlId);
// The note of a value name: the text after its last line break; null when
// the name has none.
const WCHAR* UiCtNoteOfName(const WCHAR* name);
