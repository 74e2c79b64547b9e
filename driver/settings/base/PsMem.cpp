/*
 * Hands out zero-filled heap blocks and keeps a process-wide count of those not yet freed, which
 * the leak report writes to the trace log. A successful allocation raises the count and a free of
 * a non-null block lowers it; a successful realloc of an existing block does both and leaves it
 * level. The count, the report switch and the test hook are separate atomics used with relaxed
 * order, so they do not order other memory between threads.
 */
#include "driver/settings/base/PsMem.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "driver/settings/base/Trace.h"

namespace {

// Counted atomically: blocks may be freed on another thread than the one that
// allocated them, and a lost count would give a false leak report.
std::atomic<LONG> g_liveBlocks{0};
std::atomic<bool> g_leakReport{false};
// Test hook: allocations still granted before they start failing; -1 off.
std::atomic<long> g_allocationsLeft{-1};

// Whether the hook refuses this allocation.
bool HookRefuses() {
  long left = g_allocationsLeft.load(std::memory_order_relaxed);
  while (left >= 0) {
    if (left == 0) return true;
    // A failed exchange reloads `left`, so the loop tests the current value again and two threads
    // cannot both take the last grant.
    if (g_allocationsLeft.compare_exchange_weak(left, left - 1, std::memory_order_relaxed))
      return false;
  }
  return false;
}

}  // namespace

void* PsMemAlloc(std::size_t size, const char* /*source*/, int /*line*/) {
  if (size > kPsMemMaxBlock || HookRefuses()) return nullptr;
  // At least one byte is requested because calloc of 0 bytes may answer null, which would look
  // like a failure.
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (block != nullptr) g_liveBlocks.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void* PsMemFree(void* block, const char* source, int line) {
  if (block == nullptr) {
    TraceWriteF("psmem_memfree error: Free NULL memory.!!");
    TraceWriteF("[%s](%d)", source != nullptr ? source : "", line);
    return nullptr;
  }
  g_liveBlocks.fetch_sub(1, std::memory_order_relaxed);
  std::free(block);
  return nullptr;
}

void* PsMemRealloc(void* block, std::size_t oldSize, std::size_t newSize, const char* source,
                   int line) {
  // The new block is taken before the old one is touched, so a failure leaves the old block and
  // its count alone; both exist during the copy.
  void* fresh = PsMemAlloc(newSize, source, line);
  if (fresh == nullptr) return nullptr;
  if (block != nullptr) {
    std::memcpy(fresh, block, oldSize < newSize ? oldSize : newSize);
    PsMemFree(block, source, line);
  }
  return fresh;
}

void PsMemFailAfterForTest(long allocations) {
  g_allocationsLeft.store(allocations < 0 ? -1 : allocations, std::memory_order_relaxed);
}

LONG PsMemLiveCount() { return g_liveBlocks.load(std::memory_order_relaxed); }

void PsMemSetLeakReport(bool on) { g_leakReport.store(on, std::memory_order_relaxed); }

bool PsMemLeakReportEnabled() { return g_leakReport.load(std::memory_order_relaxed); }

int PsMemReportLeaks(LONG applicationCount) {
  if (!PsMemLeakReportEnabled()) return 1;
  const long live = PsMemLiveCount();
  if (applicationCount == 0) {
    TraceWriteF("Memory Leak Count = %ld", live);
  } else {
    TraceWriteF("Memory leak count = %ld (Caused by application = %ld)", live,
                static_cast<long>(applicationCount) * 7);
  }
  return 1;
}
