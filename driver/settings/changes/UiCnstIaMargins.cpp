/*
 * Adds up the two margins along one dimension and compares the sum with the paper size, using a
 * table that maps margin indexes to dimensions.
 */
#include "driver/settings/changes/UiCnstIaMargins.h"

int UiCnstIaMarginsFit(LONG orientation, int dimension, const LONG margins[4], WORD width,
                       WORD height, bool stored) {
  // The index names one of the four margins (its dimension is checked);
  // stored margins are checked by dimension only.
  const int last = stored ? kUiDimensionHeight : 3;
  if (margins == nullptr || dimension < 0 || dimension > last) return 0;
  static constexpr int kPortrait[4] = {0, 1, 0, 1};
  static constexpr int kLandscape[4] = {1, 0, 1, 0};
  const int* t = orientation == 1 ? kPortrait : kLandscape;
  LONG m[4] = {margins[0], margins[1], margins[2], margins[3]};
  int k = dimension;
  if (stored) {
    // After this, portrait width adds margins[3] and margins[2], while landscape width adds
    // margins[0] and margins[1].
    const LONG order[4] = {margins[3], margins[0], margins[2], margins[1]};
    for (int i = 0; i < 4; ++i) m[i] = order[i];
    if (orientation != 1) k = 1 - dimension;
  }
  const int c = t[k];
  long long sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (t[i] == c) sum += m[i];
  }
  const long long size = c == kUiDimensionWidth ? width : height;
  // Margins that use up the whole size exactly count as leaving no room.
  return sum < size ? 1 : -1;
}
