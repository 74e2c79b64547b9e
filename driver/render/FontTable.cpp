/*
 * Keeps one table selection per thread; any kind but kFontTableSmall falls back to the large
 * table.
 */
#include "driver/render/FontTable.h"

namespace {

thread_local int selectedKind = kFontTableLarge;

}  // namespace

void FontTableSelect(int kind) {
  selectedKind = kind == kFontTableSmall ? kFontTableSmall : kFontTableLarge;
}

int FontTableSelected() { return selectedKind; }

int FontTableEntryCount() { return selectedKind == kFontTableSmall ? 7 : 15; }
