/*
 * Builds a re-entrant lock from a mutex, a condition variable, an owner id and a depth, kept in a
 * heap object that the caller's record points to. The mutex guards only this bookkeeping and is
 * released before enter or leave returns; what keeps other threads out is a depth above zero.
 * Entering threads wait until the depth is back at zero, and the last leave wakes one of them. A
 * separate 32-bit scaling function with rounding closes the code.
 */
#include "platform/system/critical_section.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct SectionState {
  std::mutex mutex;
  std::condition_variable released;
  // Meaningful only while depth is above zero; the last leave resets it to the id of no thread.
  std::thread::id owner;
  LONG depth = 0;
};

SectionState* state_of(LPCRITICAL_SECTION section) {
  return section == nullptr ? nullptr : static_cast<SectionState*>(section->LockSemaphore);
}

// The state of a section to enter. A zero-filled record that was never
// initialised gets its state on first use (made once, under a process-wide
// lock) rather than being entered without any lock.
SectionState* state_to_enter(LPCRITICAL_SECTION section) {
  if (section == nullptr) return nullptr;
  void* state = __atomic_load_n(&section->LockSemaphore, __ATOMIC_ACQUIRE);
  if (state != nullptr) return static_cast<SectionState*>(state);
  static std::mutex making;
  std::lock_guard<std::mutex> lock(making);
  // Another thread may have stored a state between the first load and taking the lock; without
  // this second look both would make one and hold different locks.
  state = __atomic_load_n(&section->LockSemaphore, __ATOMIC_ACQUIRE);
  if (state == nullptr) {
    state = new (std::nothrow) SectionState;
    __atomic_store_n(&section->LockSemaphore, state, __ATOMIC_RELEASE);
  }
  return static_cast<SectionState*>(state);
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
  InitializeCriticalSectionAndSpinCount(section, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spin_count) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* state = new (std::nothrow) SectionState;
  if (state == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *section = CRITICAL_SECTION{nullptr, -1, 0, nullptr, state, spin_count};
  return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = state_to_enter(section);
  if (s == nullptr) std::abort();  // no memory for a lock: entering unguarded would race
  std::unique_lock<std::mutex> lock(s->mutex);
  const std::thread::id me = std::this_thread::get_id();
  if (s->depth > 0 && s->owner == me) {
    ++s->depth;
  } else {
    // Waiting releases the mutex, so the owner can get in to leave. The condition is checked again
    // on each wake, since another thread may have entered first.
    s->released.wait(lock, [s] { return s->depth == 0; });
    s->owner = me;
    s->depth = 1;
  }
  section->RecursionCount = s->depth;
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = state_to_enter(section);
  if (s == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s->mutex);
  const std::thread::id me = std::this_thread::get_id();
  // Held by another thread: gives up at once, without waiting. Past this line the section is free
  // or already the caller's, so one increment serves both.
  if (s->depth > 0 && s->owner != me) return FALSE;
  s->owner = me;
  ++s->depth;
  section->RecursionCount = s->depth;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = state_of(section);
  if (s == nullptr) return;
  std::unique_lock<std::mutex> lock(s->mutex);
  if (s->depth == 0 || s->owner != std::this_thread::get_id()) return;
  section->RecursionCount = --s->depth;
  // Inner leaves wake no one; only the one matching the first enter frees the section.
  if (s->depth == 0) {
    s->owner = std::thread::id();
    lock.unlock();
    s->released.notify_one();
  }
}

// No thread may still hold the section or wait for it, as its mutex is destroyed here. Clearing
// the pointer makes a second delete do nothing.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
  SectionState* s = state_of(section);
  if (s == nullptr) return;
  delete s;
  section->LockSemaphore = nullptr;
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  long long d = denominator;
  // Round half away from zero on the magnitudes, then restore the sign.
  bool negative = (product < 0) != (d < 0);
  unsigned long long p = product < 0 ? 0ULL - static_cast<unsigned long long>(product)
                                     : static_cast<unsigned long long>(product);
  unsigned long long q =
      d < 0 ? static_cast<unsigned long long>(-d) : static_cast<unsigned long long>(d);
  // Adding half the divisor before dividing rounds to nearest: 10 * 3 / 4 gives (30 + 2) / 4 = 8.
  unsigned long long r = (p + q / 2) / q;
  // A negative result may reach 2^31, one more than a positive one, so INT_MIN gets through.
  if (r > (negative ? 0x80000000ULL : 0x7FFFFFFFULL)) return -1;
  return negative ? static_cast<int>(-static_cast<long long>(r)) : static_cast<int>(r);
}
