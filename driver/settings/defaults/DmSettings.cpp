/*
 * Manages settings buffers whose size follows from a kind, and reorders four margins between
 * stored and shown order. Copying and clearing go by the kind passed, so it must match the
 * buffer's allocation.
 */
#include "driver/settings/defaults/DmSettings.h"

#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/items/SettingRecords.h"

DWORD DmGetSettingsSize(int kind) {
  return kind == kDmKindDevmode ? kDriverDevmodeSize : kSettingsBufferSize;
}

void* DmAllocSettings(int kind) { return PSMEM_ALLOC(DmGetSettingsSize(kind)); }

void DmFreeSettings(void* buffer) {
  if (buffer != nullptr) PSMEM_FREE(buffer);
}

void DmCopySettings(void* dst, const void* src, int kind) {
  if (dst == nullptr || src == nullptr || dst == src) return;
  std::memmove(dst, src, DmGetSettingsSize(kind));
}

void DmClearSettings(void* buffer, int kind) {
  if (buffer != nullptr) std::memset(buffer, 0, DmGetSettingsSize(kind));
}

int DmLibTurnMargins(int direction, int orientation, LONG stored[4], LONG shown[4]) {
  if (stored == nullptr || shown == nullptr) return kDmTurnBadArgument;
  if (orientation != 1 && orientation != 2) return kDmTurnBadArgument;
  const LONG* from = nullptr;
  LONG* to = nullptr;
  if (direction == kDmMarginsForStore) {
    from = shown;
    to = stored;
  } else if (direction == kDmMarginsForShow) {
    from = stored;
    to = shown;
  } else {
    return kDmTurnBadArgument;
  }
  // All four are read before any is written, so both arrays may be the same.
  const LONG a = from[0], b = from[1], c = from[2], d = from[3];
  if (orientation == 1) {
    to[0] = a, to[1] = b, to[2] = d, to[3] = c;
  } else {
    // {1, 2, 3, 4} becomes {3, 4, 1, 2}, or {1, 2, 4, 3} for orientation 1. Either swap undoes
    // itself, so one code path serves both directions.
    to[0] = c, to[1] = d, to[2] = a, to[3] = b;
  }
  return 1;
}
