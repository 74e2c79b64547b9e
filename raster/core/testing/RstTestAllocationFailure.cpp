/*
 * Sends every replaced form of new through allocate(), which takes memory from malloc unless an
 * armed failure returns null. The nothrow forms pass the countdown of fail_nth_nothrow() first.
 * The armed state is global and atomic, since any thread may allocate.
 */
#include "raster/core/testing/RstTestAllocationFailure.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> g_fail_size{0};  // 0: no failure armed
std::atomic<int> g_fail_skip{0};          // allocations of that size let through first
// > 0: the nothrow allocation that brings it to 0 fails.
std::atomic<long> g_fail_nth{0};

void* allocate(std::size_t n) {
  if (n != 0 && n == g_fail_size.load()) {
    // With skip 2 the counter reads 2, then 1, and both pass; the third allocation reads 0 and
    // fails. Clearing the size makes the failure happen once.
    if (g_fail_skip.fetch_sub(1) <= 0) {
      g_fail_size = 0;
      return nullptr;
    }
  }
  // malloc(0) may return null, which would pass for a failure.
  return std::malloc(n == 0 ? 1 : n);
}

void* allocate_or_throw(std::size_t n) {
  void* p = allocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}

void* allocate_nothrow(std::size_t n) {
  if (g_fail_nth.load() > 0 && g_fail_nth.fetch_sub(1) == 1) return nullptr;
  return allocate(n);
}

}  // namespace

namespace rst_test_allocation {

void fail_size(std::size_t size, int skip) {
  // Set before the size, which is what arms the failure.
  g_fail_skip = skip;
  g_fail_size = size;
}

bool size_failure_fired() { return g_fail_size.load() == 0; }

void fail_nth_nothrow(long n) { g_fail_nth = n; }

bool nothrow_failure_fired() { return g_fail_nth.load() <= 0; }

}  // namespace rst_test_allocation

void* operator new(std::size_t n) { return allocate_or_throw(n); }
void* operator new[](std::size_t n) { return allocate_or_throw(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_nothrow(n); }
// Pairs with the malloc in allocate().
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// Called when a constructor throws after a nothrow new.
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
