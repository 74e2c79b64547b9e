#include "driver/job/ColorSet.h"

#include "driver/common/JobServices.h"

int ColorSetInit(PageColorSet* set, INT active, WORD capacity, INT mode) {
  if (set == nullptr || capacity > kPageColorMaxCapacity) return -1;
  *set = PageColorSet{};
  set->active = active;
  set->capacity = capacity;
  set->mode = mode;
  for (LONG& colour : set->colours) colour = kPageColorUnset;
  return 0;
}

void ColorSetReset(PageColorSet* set) {
  if (set != nullptr) set->active = 0;
}
