// Re-entrant critical sections: the owning thread may enter again and must
// leave as often as it entered. The record keeps the 40-byte layout callers
// embed in their own records; its state lives in an object the record points
// to, made by InitializeCriticalSection and freed by DeleteCriticalSection.
// Leaving a section the calling thread does not own is ignored; a zero-filled
// section that was never initialised is made on first entry.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

struct CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  HANDLE OwningThread;
  HANDLE LockSemaphore;  // the section's state
  ULONG_PTR SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;
static_assert(sizeof(CRITICAL_SECTION) == 40 && offsetof(CRITICAL_SECTION, LockSemaphore) == 24);

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// number × numerator / denominator through a 64-bit product, rounded to the
// nearest (halves away from zero); -1 when the denominator is 0 or the
// result does not fit in 32 bits.
int MulDiv(int number, int numerator, int denominator);
