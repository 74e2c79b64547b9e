// The set of live engine objects of one kind. The DDI hands out plain record
// pointers (CLIPOBJ*, PATHOBJ*, ...) and takes them back in callbacks; a
// callback first asks this set whether the pointer names an object the engine
// made and has not deleted, so that a stale or foreign pointer is refused
// instead of being read. One lock per set: devices may print on several
// threads.
#pragma once

#include <mutex>
#include <unordered_set>

namespace platform::gdi {

template <typename T>
class LiveObjects {
 public:
  // False only when the set cannot grow (no memory).
  bool add(const T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      objects_.insert(object);
      return true;
    } catch (...) {
      return false;
    }
  }
  void remove(const T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    objects_.erase(object);
  }
  bool contains(const void* object) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return objects_.count(static_cast<const T*>(object)) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<const T*> objects_;
};

}  // namespace platform::gdi
