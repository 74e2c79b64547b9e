// Booklet page pairing: a booklet prints two logical pages side by side on
// each sheet side so that the folded sheets read in order. These give the
// arithmetic on unsigned 16-bit page indices: the sheet sides a range of
// pages needs, the page on each half of a side, and when a booklet section
// is full. Sums are formed in 32 bits, so a range near the top of the 16-bit
// indices never wraps onto a real page.
#pragma once

#include "platform/win/win_types.h"

// The page index of a half that stays empty.
inline constexpr int kBookletBlankPage = -100;

// Sheet sides for pages first..last: ((last - first + 4) / 4) x 2, always
// even (four pages a sheet); 0 when last is below first.
WORD BookletSideCount(WORD first, WORD last);

// The page on half `half` (0 or 1) of side `side`, for a booklet bound with
// `binding` (1 or 2, the page layout's booklet binding); `reversed` non-zero
// starts with the outermost spread. kBookletBlankPage when the half stays
// empty.
int BookletPageForHalf(WORD first, WORD last, WORD side, int binding, int half, int reversed);

// 1 when pages first..last fill a section of `sheetsPerSection` sheets
// (four pages a sheet), 2 when they do not or the section size is 0.
int BookletSectionState(WORD first, WORD last, WORD sheetsPerSection);
