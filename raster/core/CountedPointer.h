// Shared handle with a separately allocated use count: colour maps, memory
// block stores and code tables are shared through it. The count is atomic, so
// handles to one object may be copied and released on different threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

template <class T>
class CountedPointer {
 public:
  CountedPointer() = default;

  // Takes a new object with a count of 1. A null object gives an empty handle;
  // when the count cannot be allocated the object is deleted and the handle is
  // empty, so the caller sees the failure as a null handle.
  explicit CountedPointer(T* object) { adopt(object); }

  CountedPointer(const CountedPointer& other) : object_(other.object_), count_(other.count_) {
    if (count_) count_->fetch_add(1, std::memory_order_relaxed);
  }
  CountedPointer(CountedPointer&& other) noexcept
      : object_(std::exchange(other.object_, nullptr)),
        count_(std::exchange(other.count_, nullptr)) {}

  // Takes a reference to the new object before releasing the old one, so
  // assigning a handle to itself changes nothing.
  CountedPointer& operator=(const CountedPointer& other) {
    CountedPointer copy(other);
    swap(copy);
    return *this;
  }
  CountedPointer& operator=(CountedPointer&& other) noexcept {
    CountedPointer moved(std::move(other));
    swap(moved);
    return *this;
  }

  ~CountedPointer() { release(); }

  void reset() {
    CountedPointer empty;
    swap(empty);
  }
  void reset(T* object) {
    CountedPointer next(object);
    swap(next);
  }

  T* get() const { return object_; }
  T& operator*() const { return *object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Number of handles sharing the object; 0 for an empty handle.
  int64_t use_count() const { return count_ ? count_->load(std::memory_order_relaxed) : 0; }

  void swap(CountedPointer& other) noexcept {
    std::swap(object_, other.object_);
    std::swap(count_, other.count_);
  }

  friend bool operator==(const CountedPointer& a, const CountedPointer& b) {
    return a.object_ == b.object_;
  }

 private:
  void adopt(T* object) {
    if (!object) return;
    count_ = new (std::nothrow) std::atomic<int64_t>(1);
    if (!count_) {
      delete object;
      return;
    }
    object_ = object;
  }

  void release() {
    if (count_ && count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
      delete object_;
      delete count_;
    }
    object_ = nullptr;
    count_ = nullptr;
  }

  T* object_ = nullptr;
  std::atomic<int64_t>* count_ = nullptr;
};

// Makes a shared object with `new (std::nothrow)`; an empty handle when memory
// is short.
template <class T, class... Args>
CountedPointer<T> make_counted(Args&&... args) {
  return CountedPointer<T>(new (std::nothrow) T(std::forward<Args>(args)...));
}
