// Private heaps: HeapCreate / HeapDestroy (which frees every block still in
// the heap), HeapAlloc, HeapReAlloc, HeapFree, HeapSize, HeapValidate and the
// process heap. A heap with a maximum size refuses blocks beyond it. Every
// call checks that the heap and the block are live (a block of another heap,
// a freed block or an unknown handle is refused).
#pragma once

#include "platform/win/win.h"

inline constexpr DWORD HEAP_NO_SERIALIZE = 0x00000001;
inline constexpr DWORD HEAP_GENERATE_EXCEPTIONS = 0x00000004;
inline constexpr DWORD HEAP_ZERO_MEMORY = 0x00000008;
inline constexpr DWORD HEAP_REALLOC_IN_PLACE_ONLY = 0x00000010;

// Null with ERROR_INVALID_PARAMETER when the initial size exceeds a non-zero
// maximum.
HANDLE HeapCreate(DWORD options, SIZE_T initial_size, SIZE_T maximum_size);
// FALSE with ERROR_INVALID_HANDLE for an unknown heap or the process heap.
BOOL HeapDestroy(HANDLE heap);
// Null with ERROR_NOT_ENOUGH_MEMORY (or ERROR_INVALID_HANDLE) on failure.
LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes);
LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T bytes);
BOOL HeapFree(HANDLE heap, DWORD flags, LPVOID block);
// (SIZE_T)-1 for a block that is not in the heap.
SIZE_T HeapSize(HANDLE heap, DWORD flags, LPCVOID block);
// A null block validates the heap itself.
BOOL HeapValidate(HANDLE heap, DWORD flags, LPCVOID block);
HANDLE GetProcessHeap();

namespace platform {

// The number of live blocks of a heap (-1 for an unknown heap), for tests.
long long heap_block_count(HANDLE heap);

}  // namespace platform
