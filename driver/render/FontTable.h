// The device-font face table in use. A job runs on one thread, so the
// selection is kept per thread: two jobs on two threads do not disturb each
// other. FontTableSelect is declared in driver/common.
#pragma once

#include "driver/common/RenderServices.h"

inline constexpr int kFontTableLarge = 1;  // the 15-entry table
inline constexpr int kFontTableSmall = 0;  // the 7-entry table

// The kind selected on this thread; kFontTableLarge before any selection.
int FontTableSelected();
// Entries of the selected table: 15 or 7.
int FontTableEntryCount();
