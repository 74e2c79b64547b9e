#include "platform/gdi/eng_memory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace platform::gdi {
namespace {

struct Blocks {
  std::mutex mutex;
  std::unordered_set<void*> live;
};

Blocks& blocks() {
  static Blocks b;
  return b;
}

}  // namespace

long long engine_block_count() {
  Blocks& b = blocks();
  std::lock_guard<std::mutex> lock(b.mutex);
  return static_cast<long long>(b.live.size());
}

}  // namespace platform::gdi

extern "C" PVOID EngAllocMem(ULONG flags, ULONG bytes, ULONG) {
  if (bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
  void* p = (flags & FL_ZERO_MEMORY) != 0 ? std::calloc(bytes, 1) : std::malloc(bytes);
  if (p == nullptr) return nullptr;
  platform::gdi::Blocks& b = platform::gdi::blocks();
  try {
    std::lock_guard<std::mutex> lock(b.mutex);
    b.live.insert(p);
  } catch (...) {
    std::free(p);
    return nullptr;
  }
  return p;
}

extern "C" void EngFreeMem(PVOID memory) {
  if (memory == nullptr) return;
  platform::gdi::Blocks& b = platform::gdi::blocks();
  {
    std::lock_guard<std::mutex> lock(b.mutex);
    if (b.live.erase(memory) == 0) return;  // not ours, or freed already
  }
  std::free(memory);
}
