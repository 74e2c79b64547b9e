// Paper margins after a device change and on the margin controls: whether
// the margins along a dimension leave room on the paper, the papers whose
// stored margins no longer fit, their reset to the default margins, and the
// text that tells the user about it.
#pragma once

#include "driver/settings/constraints/CnstResult.h"
#include "platform/win/win_types.h"

struct ResModule;

// Ten paper ids and two spare entries.
inline constexpr int kUiChangedPaperSlots = 12;
inline constexpr int kUiChangedPaperMax = 10;

// Resource strings of the texts.
inline constexpr UINT kUiStringMillimetre = 460;
inline constexpr UINT kUiStringMarginLine = 706;
inline constexpr UINT kUiStringMarginsReset = 729;
inline constexpr UINT kUiStringBy = 734;

// 1 when the two margins of the dimension leave room on the paper, -1 when
// they do not, 0 on error. With `useStored` the paper's stored margins are
// checked against the size given (only its entry of the dimension counts),
// else the margins given against the paper's own size; `dimension` is then
// the index of the margin whose dimension is checked (0-3).
int UiCnstIaCheckMargins(HANDLE printer, const CnstContext* ctx, WORD paperId, int dimension,
                         const LONG margins[4], const WORD size[2], bool useStored);
// Checks one proposed entry of the margin controls. With `sizeMode` the
// value is the paper's width (0) or height (1), checked against the stored
// margins; else it replaces margin `sideOrDimension` (0-3, or 4 for all
// four, then both dimensions are checked) of a copy of `margins`.
int UiCnstIaApplyMargins(HANDLE printer, const CnstContext* ctx, const LONG margins[4],
                         WORD paperId, int sideOrDimension, LONG value, bool sizeMode);
// Fills `papers` (12 entries, cleared first) with the ids of the papers of
// the model whose two size pairs differ and whose stored margins leave no
// room: -1 when one was listed, 1 when none, 0 on error.
int UiCnstIaListChangedPapers(HANDLE printer, void* settings, void* device, DddInstance* ddd,
                              WORD papers[kUiChangedPaperSlots]);
// Writes the default margins for each listed paper: 1 done, 0 failure.
int UiCnstIaResetPaperMargins(HANDLE printer, const CnstContext* ctx,
                              const WORD papers[kUiChangedPaperSlots]);
// The text about the reset papers: with `append` added to the caller's
// tracked text (which is replaced by a longer one), for string id -3 a new
// 2048-byte block of the lines, else string `stringId` formatted with them.
// 1 (also when no paper is listed: nothing to say), 0 on failure.
int UiCnstIaFormatPaperList(const ResModule* module, const CnstContext* ctx, int stringId,
                            const WORD papers[kUiChangedPaperSlots], WCHAR** text, bool append);
// "<the fourth default margin in millimetres> <string 460>"; 1 or 0.
int UiCnstIaDefaultMarginText(const ResModule* module, WCHAR** text);
// For a custom paper: "<name> (<width>x<height>mm) <string 729>"; 0 for any
// other paper.
int UiCnstIaPaperText(const ResModule* module, const CnstContext* ctx, WORD paperId,
                      WCHAR** text);
