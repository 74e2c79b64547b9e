// The page colour set (PageColorSet, driver/common/JobRecords.h): the colours
// the drawing back ends collect on one page. Setting up and switching off a
// set; the collection itself is declared in driver/common/JobServices.h.
#pragma once

#include "driver/common/JobRecords.h"

// Empties the set (every slot kPageColorUnset, count 0) and sets its active
// flag, capacity and mode. 0; -1 for a null set or a capacity above
// kPageColorMaxCapacity (the set is left alone then).
int ColorSetInit(PageColorSet* set, INT active, WORD capacity, INT mode);
