#include "platform/system/kernel_object.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

// Handles are looked up at every file, key and printer call; jobs printing
// on several threads use different handles. The table is split into shards
// by handle number, each with its own lock on its own cache line, so that
// those threads seldom meet on a lock. Numbers come from one counter.
constexpr std::size_t kShards = 64;  // a power of two
// Numbers stay below 2^31 so that the 16-bit file calls can carry them:
// 0x104, 0x108, ... 0x7FFFFFF0, then 0x100 and round again.
constexpr UINT_PTR kFirst = 0x100;
constexpr UINT_PTR kLast = 0x7FFFFFF0;
constexpr UINT_PTR kNumbers = (kLast - kFirst) / 4 + 1;

struct alignas(64) Shard {
  std::mutex mutex;
  std::unordered_map<UINT_PTR, std::unique_ptr<KernelObject>> objects;
};

struct HandleTable {
  std::atomic<UINT_PTR> count{0};
  Shard shards[kShards];
};

HandleTable& table() {
  static HandleTable t;
  return t;
}

Shard& shard_of(HandleTable& t, UINT_PTR handle) { return t.shards[(handle >> 2) & (kShards - 1)]; }

}  // namespace

HANDLE add_handle(std::unique_ptr<KernelObject> object) {
  HandleTable& t = table();
  for (;;) {
    const UINT_PTR n = kFirst + 4 * ((t.count.fetch_add(1) + 1) % kNumbers);
    Shard& s = shard_of(t, n);
    std::lock_guard<std::mutex> lock(s.mutex);
    // A number still in use after a full round is passed over.
    if (s.objects.count(n) != 0) continue;
    s.objects.emplace(n, std::move(object));
    return reinterpret_cast<HANDLE>(n);
  }
}

KernelObject* find_handle(HANDLE h) {
  HandleTable& t = table();
  const auto n = reinterpret_cast<UINT_PTR>(h);
  Shard& s = shard_of(t, n);
  std::lock_guard<std::mutex> lock(s.mutex);
  auto it = s.objects.find(n);
  return it == s.objects.end() ? nullptr : it->second.get();
}

}  // namespace platform

BOOL CloseHandle(HANDLE h) {
  std::unique_ptr<platform::KernelObject> object;
  {
    platform::HandleTable& t = platform::table();
    const auto n = reinterpret_cast<UINT_PTR>(h);
    platform::Shard& s = platform::shard_of(t, n);
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.objects.find(n);
    if (it != s.objects.end()) {
      object = std::move(it->second);
      s.objects.erase(it);
    }
  }
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return object->close() ? TRUE : FALSE;
}
