// A table of objects reached by handle values of their own kind (menus,
// accelerator tables, drops): the handle is a number that no live object of
// the table holds, so a stale or made-up handle finds nothing. Callers hold
// the table's mutex around every use.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/win.h"

namespace platform::detail {

template <typename H, typename T>
class HandleTable {
 public:
  explicit HandleTable(ULONG_PTR first) : next_(first) {}

  std::recursive_mutex& mutex() { return mutex_; }

  H add(std::unique_ptr<T> object) {
    H h;
    do {
      h = reinterpret_cast<H>(next_);
      next_ += 0x10;
    } while (objects_.count(h) != 0);
    objects_.emplace(h, std::move(object));
    return h;
  }
  T* find(H h) {
    auto it = objects_.find(h);
    return it == objects_.end() ? nullptr : it->second.get();
  }
  // Takes the object out of the table (null when there is none).
  std::unique_ptr<T> take(H h) {
    auto it = objects_.find(h);
    if (it == objects_.end()) return nullptr;
    std::unique_ptr<T> object = std::move(it->second);
    objects_.erase(it);
    return object;
  }
  std::size_t size() const { return objects_.size(); }

 private:
  std::recursive_mutex mutex_;
  std::map<H, std::unique_ptr<T>> objects_;
  ULONG_PTR next_;
};

}  // namespace platform::detail
