// Carrying out a changed item: after the engine has given the result of a
// proposed value (CnstCheckItem), the change is made as the result's handling
// mode says (written with the actions of the fired rules, asked about or
// warned of in a message box, or refused), with the fixed steps some items
// add: range checks, the tiled-output notice and the layout items that follow
// orientation and pages per sheet.
#pragma once

#include "driver/settings/constraints/CnstFixed.h"
#include "driver/settings/constraints/CnstResult.h"
#include "platform/win/win_types.h"

// Answers of the handling.
inline constexpr WORD kCnstChangeError = 1;    // error, or a mode that forbids the change
inline constexpr WORD kCnstChangeRefused = 3;  // refused or not needed; nothing written
inline constexpr WORD kCnstChangeMade = 4;     // the value and its follow-on changes written
inline constexpr WORD kCnstChangeStopped = 10; // refused after a warning or a Cancel

// Carries the change out. `result` is what CnstCheckItem produced for the
// same item and value. On 4 `changed` receives a new zero-terminated list of
// the items written (free it with PsMemFree), otherwise null. The change and
// all its follow-on writes stand together: on any other answer the settings
// and the device block are as they were before the call. A null hwnd, ddd,
// settings, device, changed or result answers 1. `settings` is a whole
// settings buffer (4956 bytes), `device` a device block (3504 bytes).
WORD CnstCheckItemSpecial(HWND hwnd, HANDLE printer, DddInstance* ddd, void* settings,
                          void* device, WORD itemId, WORD valueType, const void* value,
                          WORD** changed, ConstraintResult* result);

// The value-level handling by result->mode; line1 and line2 are optional
// extra lines of the conflict question, `changes` an optional explicit
// change list. 4, 3, 10 or 1 as the mode says.
WORD CnstHandleMode(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                    const WCHAR* line1, const WCHAR* line2, WORD changeCount,
                    const CnstChange* changes, WORD** changed, WORD* changedCount,
                    ConstraintResult* result);
// Writes an accepted change: the proposed value, the actions of the fired
// rules of both passes, the explicit changes. 4, or the first error.
WORD CnstApplyChange(HWND hwnd, const CnstContext* ctx, const CnstItemValue* itemValue,
                     WORD changeCount, const CnstChange* changes, WORD** changed,
                     WORD* changedCount, ConstraintResult* result);
// Applies the actions of the listed rules (ordinals of kind 7 when firstPass,
// else kind 8): 4 when one wrote something, 3 when none had actions, 1 when a
// rule cannot be read or an action fails.
WORD CnstApplyFiredRules(BOOL firstPass, const CnstContext* ctx, WORD** changed,
                         WORD* changedCount, WORD count, const WORD* ordinals);
// Writes explicit changes in order and lists them: 4 when there were any, 3
// when none, else the first error.
WORD CnstApplyChangeList(const CnstContext* ctx, WORD** changed, WORD* changedCount, WORD count,
                         const CnstChange* changes);
// Asks the user with the list of the given items: 0 OK, 8 otherwise, 1 when
// the text cannot be built or an argument is missing.
WORD CnstShowResult(HWND hwnd, DddInstance* ddd, void* settings, void* device, const WORD* ids,
                    WORD count);

// Recomputes the layout items 267, 320 and 341 from their codes (items 325,
// 326, 344) for the stored orientation and pages per sheet. Without
// `changed` every item is written; with it only items whose value differs,
// each then appended. 0, or 1 on a failed read, mapping or write.
WORD CnstRecomputeLayoutItems(const CnstContext* ctx, WORD** changed, WORD* changedCount);
