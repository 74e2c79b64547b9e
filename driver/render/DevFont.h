// The device-font reader: a cursor over one device-font resource record
// that answers character widths from its width table and its three lookup
// tables. Every read is bounded by the record's size, which callers always
// give. DevFontOpen and DevFontGetWidth are declared in driver/common.
#pragma once

#include "driver/common/RenderRecords.h"
#include "driver/common/RenderServices.h"

// The u16 at the cursor's table position + offset; 0, and the cursor marked
// invalid, when it does not lie wholly within the record.
WORD DevFontReadWord(DevFontCursor* cursor, DWORD offset);
// The width of `code` from the range-array table, or 0xFFFF.
WORD DevFontRangeLookup(DevFontCursor* cursor, WORD code);

inline constexpr WORD kDevFontNoWidth = 0xFFFF;
inline constexpr WORD kDevFontDefaultWidth = 81;  // stands for a default width of 0
