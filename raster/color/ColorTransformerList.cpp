/*
 * Undoes a conversion of several steps by inverting the last step first, and discards the inverses
 * already collected as soon as one step has none.
 */
#include "raster/color/ColorTransformerList.h"

ColorTransformerList ColorTransformerList::inverse(int* status) const {
  ColorTransformerList result;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    ColorTransformerInverse inv = *it ? (*it)->inverse() : ColorTransformerInverse{nullptr, -1};
    if (inv.status != 0 || !inv.transformer) {
      if (status) *status = inv.status != 0 ? inv.status : -1;
      return ColorTransformerList();
    }
    result.push_back(inv.transformer.release());
  }
  if (status) *status = 0;
  return result;
}
