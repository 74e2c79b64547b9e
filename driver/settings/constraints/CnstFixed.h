// Constraint checks coded in the driver rather than stored in the driver data
// file: the availability of a few items, the limits of some numbers, the
// stamp list buttons, the numeric range of range items and the tiled-output
// (poster) arithmetic.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "platform/win/win_types.h"

// Pseudo items of the stamp page (buttons without storage).
inline constexpr WORD kCnstStampAddButton = 36865;
inline constexpr WORD kCnstStampButton2 = 36866;
inline constexpr WORD kCnstStampDeleteButton = 36867;
// The most stamps the per-user store keeps.
inline constexpr DWORD kCnstMaxStamps = 32;

// Answers of the value checks.
inline constexpr WORD kCnstStop = 3;      // refused, or go on without a change
inline constexpr WORD kCnstAccepted = 4;  // accepted (written when asked)
inline constexpr WORD kCnstWarned = 10;   // refused after a warning

// Answers of CnstCheckTiling.
inline constexpr WORD kCnstTilesFit = 0;
inline constexpr WORD kCnstTilesTooFew = 13;   // the zoomed document does not fit
inline constexpr WORD kCnstTilesTooMany = 14;  // fewer tiles would do

// An explicit change: {item, value type, declared size, value}; for texts the
// value is a block holding the pointer to the text.
struct CnstChange {
  WORD item;
  WORD type;
  WORD size;
  void* value;
};

// The fixed rule of the item: 6 when it has none; otherwise 0 after setting
// result->mode, appending the involved items to the changed list and the
// related items to the result's involved list; 1 on a failed read or a bad
// argument.
WORD CnstCheckFixedItem(HANDLE printer, const CnstContext* ctx, const CnstItemValue* itemValue,
                        const ConstraintResult* previous, ConstraintResult* result, WORD** changed,
                        WORD* changedCount);

// Fixed checks of a proposed value: 6 no fixed check, 3 refused after a
// message (or go on without a change), 4 accepted (written and listed when
// apply is 1), 10 refused after a warning, 1 error. The four outputs are
// optional and used by items 296 and 321.
WORD CnstCheckFixedValue(BOOL apply, HWND hwnd, HANDLE printer, const CnstContext* ctx,
                         const CnstItemValue* itemValue, WCHAR** line1, WCHAR** line2,
                         WORD* changeCount, CnstChange** changes, WORD** changed,
                         WORD* changedCount);
// The extra message lines and the change list that clear the stamp texts
// (items 297 and 299): 3, or 1 / 2 on failure with every output null or 0.
WORD CnstBuildClearTextsChange(void* settings, void* device, WCHAR** line1, WCHAR** line2,
                               WORD* changeCount, CnstChange** changes);
// Frees a change list made by CnstBuildClearTextsChange.
void CnstFreeChanges(CnstChange* changes, WORD count);

// The tiled-output check: 0, 13 or 14; 1 on a failed read. For 13 and 14
// `otherItems` (optional) receives a new zero-terminated list of the items
// {8, 262, 296, 1281, 263} without the item under test.
WORD CnstCheckTiling(const CnstContext* ctx, const CnstItemValue* itemValue, WORD** otherItems);
// The printable size of a paper id in tenths of a millimetre; 0 or 1.
WORD CnstGetPrintableSize(const CnstContext* ctx, const CnstItemValue* itemValue, WORD paperId,
                          LONG* width, LONG* height);
// Asks (or with informOnly tells) the user when the tiles do not fit: 4 go
// on, 3 stop, 1 error.
WORD CnstConfirmTiling(BOOL informOnly, HWND hwnd, const CnstContext* ctx,
                       const CnstItemValue* itemValue);
// How the range message shows the bounds of an item that an edit control
// of the current property page shows: the divisor, the number form
// (kCnstFormWhole or kCnstFormDecimal) and the bounds in the page's unit.
struct CnstRangeDisplay {
  LONG divisor;
  int form;
  LONGLONG smallest;
  LONGLONG largest;
};
// Answers of a range display provider.
inline constexpr int kCnstRangeNoPage = 0;      // the window has no page data
inline constexpr int kCnstRangeShown = 1;       // the display is filled (or, asked
                                                // without one, the page data exists)
inline constexpr int kCnstRangeNoControl = -1;  // no control table or edit row
// Called with the window of the check, the item, whether it is a 16-bit
// item, and the display holding the bounds read from the value list (null
// to ask only whether the page's data exists).
using CnstRangeDisplayProvider = int (*)(HWND window, WORD itemId, BOOL narrow,
                                         CnstRangeDisplay* display);
// Puts the provider in place (the user interface installs one); null
// removes it. Without one the bounds show in whole numbers, divisor 1.
void CnstSetRangeDisplayProvider(CnstRangeDisplayProvider provider);

// The range check of a numeric range item: 6 not a range item; 3 no proposed
// value, or outside the range after the message; 4 written and listed; 1
// error. Items 263, 268, 269, 324, 480, 351-354 and 373 show their bounds as
// the provider's page shows them; with a provider, items 351-354 and 373 are
// not checked at all while the window has no page data (1), and a page
// without the item's edit row answers 1 instead of the message (item 373
// shows the message in whole numbers).
WORD CnstCheckRange(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                    WORD** changed, WORD* changedCount, ConstraintResult* result);
