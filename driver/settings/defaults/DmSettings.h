// Settings buffers: the devmode alone (kind 1, as applications and the
// spooler store it) or the devmode followed by the non-device block (any
// other kind, the working form of both driver libraries); and the turning of
// a margin quadruple by paper orientation.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

inline constexpr int kDmKindDevmode = 1;
inline constexpr int kDmKindSettings = 2;

// 2884 bytes for kind 1, 4956 for any other kind.
DWORD DmGetSettingsSize(int kind);
// A zeroed buffer of that size from the tracked allocator; null when memory
// is short.
void* DmAllocSettings(int kind);
void DmFreeSettings(void* buffer);
// Copies or zeroes the buffer size of the kind; nothing with a null buffer.
void DmCopySettings(void* dst, const void* src, int kind);
void DmClearSettings(void* buffer, int kind);

// Directions of DmLibTurnMargins.
inline constexpr int kDmMarginsForStore = 1;  // stored := turn(shown)
inline constexpr int kDmMarginsForShow = 2;   // shown := turn(stored)
inline constexpr int kDmTurnBadArgument = -7;

// Margins (a, b, c, d) turn to (a, b, d, c) in orientation 1 and to
// (c, d, a, b) in orientation 2; each turn is its own inverse. 1, or -7 for
// another direction or orientation or a missing quadruple.
int DmLibTurnMargins(int direction, int orientation, LONG stored[4], LONG shown[4]);
