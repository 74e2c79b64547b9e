// The set of live engine objects of one kind. The DDI hands out plain record
// pointers (CLIPOBJ*, PATHOBJ*, ...) and takes them back in callbacks; a
// callback first asks this set whether the pointer names an object the engine
// made and has not deleted, so that a stale or foreign pointer is refused
// instead of being read. Devices may print on several threads, and a driver
// asks once per glyph, per clip or per brush: the set is split into shards by
// the object's address, each with its own lock on its own cache line, so that
// jobs on different threads, whose objects are different, seldom meet on a
// lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace platform::gdi {

template <typename T>
class LiveObjects {
 public:
  // False only when the set cannot grow (no memory).
  bool add(const T* object) {
    Shard& s = shard_of(object);
    std::lock_guard<std::mutex> lock(s.mutex);
    try {
      s.objects.insert(object);
      return true;
    } catch (...) {
      return false;
    }
  }
  void remove(const T* object) {
    Shard& s = shard_of(object);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.objects.erase(object);
  }
  bool contains(const void* object) const {
    const T* key = static_cast<const T*>(object);
    Shard& s = shard_of(key);
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.objects.count(key) != 0;
  }

 private:
  static constexpr std::size_t kShards = 64;  // a power of two
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_set<const T*> objects;
  };

  // Objects are at least 16 bytes apart and mostly further: the address
  // bits above the allocator's granule, folded, pick the shard.
  Shard& shard_of(const T* object) const {
    auto a = reinterpret_cast<std::uintptr_t>(object);
    a ^= a >> 4 ^ a >> 10 ^ a >> 16;
    return shards_[(a >> 4) & (kShards - 1)];
  }

  mutable Shard shards_[kShards];
};

}  // namespace platform::gdi
