// Tracked allocation of the driver libraries. Every heap block of the settings
// core, the graphics library and the user-interface library comes from here:
// the allocator counts the blocks in use, so that a process can report leaked
// blocks when the library is unloaded, and a free of a null block leaves a
// trace naming the caller's source file and line.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// The largest block the allocator hands out; larger requests answer null.
inline constexpr std::size_t kPsMemMaxBlock = 0x7FFFFFFF;

// A zero-filled block of `size` bytes (a block of 0 bytes is still a distinct
// block), or null when memory is short or the size is above kPsMemMaxBlock; a
// null answer leaves no trace. The
// source name and line name the caller; the allocation itself does not use
// them.
void* PsMemAlloc(std::size_t size, const char* source, int line);

// Releases a block and counts it down. A null block is not released: the
// trace log gets "psmem_memfree error: Free NULL memory.!!" and then
// "[source](line)". Answers null, as the release does on success.
void* PsMemFree(void* block, const char* source, int line);

// A new zero-filled block of `newSize` bytes holding the first
// min(oldSize, newSize) bytes of `block`; the old block is freed. On failure
// the answer is null and the old block stays as it was. A null `block` is a
// plain allocation.
void* PsMemRealloc(void* block, std::size_t oldSize, std::size_t newSize, const char* source,
                   int line);

// Test hook, memory running short: the next `allocations` allocations are
// granted and every later one answers null, until a negative count turns
// the hook off.
void PsMemFailAfterForTest(long allocations);

// The number of blocks handed out and not yet freed.
LONG PsMemLiveCount();

// The leak-report switch. `PsMemInitLeakReport` (printer) sets it from the
// printer data value "MODE" (bit 0x4); `PsMemSetLeakReport` sets it directly.
void PsMemInitLeakReport(HANDLE printer);
void PsMemSetLeakReport(bool on);
bool PsMemLeakReportEnabled();

// With the leak-report switch on, writes the live-block count to the trace
// log: "Memory Leak Count = %ld" when `applicationCount` is 0, else
// "Memory leak count = %ld (Caused by application = %ld)" with seven times the
// application count. Nothing with the switch off. Always answers 1.
int PsMemReportLeaks(LONG applicationCount);

// The calling position, for the macros below: the file's base name.
#define PSMEM_SOURCE __FILE_NAME__

#define PSMEM_ALLOC(size) PsMemAlloc((size), PSMEM_SOURCE, __LINE__)
#define PSMEM_FREE(block) PsMemFree((block), PSMEM_SOURCE, __LINE__)
#define PSMEM_REALLOC(block, oldSize, newSize) \
  PsMemRealloc((block), (oldSize), (newSize), PSMEM_SOURCE, __LINE__)
