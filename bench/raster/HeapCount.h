// Heap bytes in use and their peak, for the memory figures of a benchmark:
// replaces the global operator new and delete with ones that count. It
// defines those replacements, so exactly one source file of a benchmark
// program includes it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench_heap {

inline std::atomic<int64_t> g_in_use{0};
inline std::atomic<int64_t> g_peak{0};

inline void* counted_alloc(std::size_t n) {
  void* p = std::malloc(n + 16);
  if (!p) throw std::bad_alloc();
  *static_cast<std::size_t*>(p) = n;
  const int64_t now = g_in_use += static_cast<int64_t>(n);
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(p) + 16;
}

inline void counted_free(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - 16;
  g_in_use -= static_cast<int64_t>(*reinterpret_cast<std::size_t*>(base));
  std::free(base);
}

// Starts a measurement: the peak restarts from the bytes in use now, which
// are returned.
inline int64_t start() {
  const int64_t now = g_in_use.load();
  g_peak = now;
  return now;
}

// The most bytes held at once since start() returned `before`, above it.
inline int64_t peak_since(int64_t before) { return g_peak.load() - before; }

}  // namespace bench_heap

void* operator new(std::size_t n) { return bench_heap::counted_alloc(n); }
void* operator new[](std::size_t n) { return bench_heap::counted_alloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return bench_heap::counted_alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return bench_heap::counted_alloc(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { bench_heap::counted_free(p); }
void operator delete[](void* p) noexcept { bench_heap::counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { bench_heap::counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { bench_heap::counted_free(p); }
