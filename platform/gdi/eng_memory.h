// Engine memory for drivers and for what the engine hands out to be freed
// by the caller (glyph sets): EngAllocMem / EngFreeMem. A pointer that the
// engine did not give, or gave and took back, is refused by EngFreeMem.
#pragma once

#include "platform/gdi/ddi_types.h"

inline constexpr ULONG FL_ZERO_MEMORY = 0x00000001;
inline constexpr ULONG FL_NONPAGED_MEMORY = 0x00000002;

extern "C" {
PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG tag);
void EngFreeMem(PVOID memory);
}

namespace platform::gdi {

// The number of engine blocks not yet freed (for tests).
long long engine_block_count();

}  // namespace platform::gdi
