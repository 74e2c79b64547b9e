// Global memory blocks: GlobalAlloc with fixed or moveable blocks (optionally
// zeroed), GlobalLock / GlobalUnlock with a lock count, GlobalReAlloc,
// GlobalSize, GlobalFlags, GlobalHandle and GlobalFree. A fixed block's handle
// is its address; a moveable block's handle is a number that is never an
// address, and its address is known only while it is locked. Every call
// checks that the handle names a live block (ERROR_INVALID_HANDLE otherwise).
#pragma once

#include <cstddef>

#include "platform/win/win.h"

inline constexpr UINT GMEM_FIXED = 0x0000;
inline constexpr UINT GMEM_MOVEABLE = 0x0002;
inline constexpr UINT GMEM_ZEROINIT = 0x0040;
inline constexpr UINT GMEM_MODIFY = 0x0080;
inline constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
inline constexpr UINT GMEM_LOCKCOUNT = 0x00FF;
inline constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
inline constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

inline constexpr DWORD ERROR_NOT_LOCKED = 158;

// Null with ERROR_NOT_ENOUGH_MEMORY when the size cannot be served, or
// ERROR_INVALID_PARAMETER for unknown flags.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address; each call counts one lock of a moveable block.
LPVOID GlobalLock(HGLOBAL mem);
// TRUE while the block stays locked; FALSE with NO_ERROR when the last lock
// is gone, or with ERROR_NOT_LOCKED when there was none.
BOOL GlobalUnlock(HGLOBAL mem);
// Null when freed; the handle again (with ERROR_INVALID_HANDLE) when refused.
HGLOBAL GlobalFree(HGLOBAL mem);
// The new handle, or null with the block unchanged. A locked moveable block
// and a fixed block move only with GMEM_MOVEABLE.
HGLOBAL GlobalReAlloc(HGLOBAL mem, SIZE_T bytes, UINT flags);
SIZE_T GlobalSize(HGLOBAL mem);
// The lock count in the low byte; GMEM_INVALID_HANDLE for an unknown handle.
UINT GlobalFlags(HGLOBAL mem);
// The handle of a block from its (locked) address.
HGLOBAL GlobalHandle(LPCVOID address);

namespace platform {

// Largest block the global and heap allocators serve (sizes from callers are
// checked against it before allocating).
inline constexpr std::size_t kMaxBlockBytes = std::size_t{1} << 40;

}  // namespace platform
