// The font-substitution table of the graphics library: read from printer
// data (the settings core's chunked reader) or, when it is not stored there,
// built from the printer's driver data; and lookups in it.
#pragma once

#include "driver/settings/store/Regdat.h"

// The stored table (RegdatReadFontSubTable); when it is missing, holds more
// than 99 chunks or cannot be read whole, the table built from the printer's
// driver data (RegdatBuildFontSubTable). A new tracked buffer (RegdatFree),
// or null when neither can be had.
WCHAR* RegdatLoadFontSubTable(HANDLE printer);
// Frees a table of the reader; nothing for null.
void RegdatFree(void* table);
// The value of the first pair whose name equals `name` exactly (case counts),
// pointing into the list; null when none does. The walk ends at the empty
// text that ends the list (also where a value would be).
const WCHAR* RegdatFindPairName(const WCHAR* list, const WCHAR* name);
