// The arithmetic of the margin check: whether the two margins that lie
// along one dimension of a paper leave room on it.
#pragma once

#include "platform/win/win_types.h"

// Dimensions of the margin check.
inline constexpr int kUiDimensionWidth = 0;
inline constexpr int kUiDimensionHeight = 1;

// 1 when the two margins along one dimension add up to less than the
// paper's size in that dimension, -1 when they do not, 0 for an index
// outside the table. Orientation 1 is portrait (margin i belongs to
// dimension {0, 1, 0, 1}[i], 0 width, 1 height), any other landscape
// ({1, 0, 1, 0}[i]). Without `stored` the dimension checked is that of
// margin `dimension` (0-3); with `stored` the margins are a record of the
// margin store, taken in the order m3, m0, m2, m1, and `dimension` (0 or 1)
// is counted in the paper's orientation.
int UiCnstIaMarginsFit(LONG orientation, int dimension, const LONG margins[4], WORD width,
                       WORD height, bool stored);
