// Checks shared by the joins that stack images or set them side by side.
#pragma once

#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

// False, after reporting -2 with `text`, for an empty list or a null entry.
bool rst_join_list_ok(const std::vector<RstRead*>& list, const char* text);

// True when `other` can be joined to `first`: the same bits, samples, sample
// format, encode type and colour type object, the same width (stacking) or
// height (side by side), and no colour map on either or equal ones on both.
bool rst_join_matches(const RstHeader& first, const RstHeader& other, bool stacking);
