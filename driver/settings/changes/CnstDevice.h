// Adjustments of the document settings after the installed options of a
// printer changed: the paper size made a paper the model knows, the stored
// rules applied to the option items, a secure-print feature switched off
// without its IDs or pass code, the layout items recomputed; and the check
// whether tiled output still fits.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "platform/win/win_types.h"

struct ResModule;

// Answers of CnstDevCheckIdAndPasscode.
inline constexpr WORD kCnstDevChanged = 4;
inline constexpr WORD kCnstDevUnchanged = 3;
inline constexpr WORD kCnstDevError = 1;
// Answers of CnstDevCheckDeviceOptions.
inline constexpr WORD kCnstDevTilesFit = 12;
inline constexpr WORD kCnstDevTilesMessage = 11;
inline constexpr std::size_t kCnstDevTextBytes = 1024;

// Brings the document settings in line with the device. 4 when items were
// changed (`text` receives a new text listing them, from string `stringId`
// or -3 for the bare lines), 3 when nothing changed, 1 on error. On error
// the settings are as they were before the call.
WORD CnstDevCheckIdAndPasscode(BOOL checkForms, const ResModule* module, HANDLE printer,
                               DddInstance* ddd, void* settings, void* device, int stringId,
                               WCHAR** text);
// Makes item 8 a paper of the driver data file: a user form named like one
// of its papers becomes that paper; a paper without a value entry becomes
// the default (listed). 0, or the code of a failed step.
WORD CnstDevCheckPaperSize(BOOL checkForms, HANDLE printer, const CnstContext* ctx,
                           WORD** changed, WORD* changedCount);
// Applies the stored rules of the option items and the document items
// {4097-4128, 4609-4676, 8, 16, 13, 7, 12, 262, 265}, lists what they wrote,
// then recomputes the layout items. 0, or 1 after an error.
WORD CnstDevApplyAllRules(HANDLE printer, const CnstContext* ctx, WORD** changed,
                          WORD* changedCount);
// The tiled-output check after a device change: 12 the tiles fit; 11 they do
// not, with a new block of 1024 bytes holding the message (at most 511
// characters) in `text`; 1 on failure.
WORD CnstDevCheckDeviceOptions(const ResModule* module, HANDLE printer, DddInstance* ddd,
                               void* settings, void* device, WCHAR** text);
