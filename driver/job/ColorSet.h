// The page colour set (PageColorSet, driver/common/JobRecords.h): the
// distinct colours the drawing back ends collect on one page, and the colour
// class byte a sheet side gets from them. The scan of image rows and the
// reset are declared in driver/common/JobServices.h for the rendering side.
#pragma once

#include "driver/common/JobRecords.h"

// Empties the set (every slot kPageColorUnset, count 0) and sets its active
// flag, capacity and mode. 0; -1 for a null set or a capacity above
// kPageColorMaxCapacity (the set is left alone then).
int ColorSetInit(PageColorSet* set, INT active, WORD capacity, INT mode);
// Adds one colour (three bytes, the first highest). Nothing happens to an
// inactive set, to white in mode 0 or to a colour the set holds; otherwise
// the count goes up and the colour is kept, and a count beyond the capacity
// turns the set inactive (that colour is not kept). 0; -1 for a null set or
// a mode other than 0 and 1.
int ColorSetAdd(PageColorSet* set, LONG colour);
// Adds the colours of `other` to `set`; an inactive `other` turns `set`
// inactive. 0, or the first failure of an add; -1 for a null argument.
int ColorSetMerge(PageColorSet* set, const PageColorSet* other);
// The colour class byte of a sheet side: class 2 (colour) with a set that
// is still active carries its colour count in the high nibble (count * 16 +
// 2); any other class (or no set) is passed on. 0, or -1 for a null output.
int ColorSetClassByte(const PageColorSet* set, BYTE colourClass, BYTE* out);
