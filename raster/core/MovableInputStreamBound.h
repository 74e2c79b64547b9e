// A bounded window over an input storage: the stretch [start, end) presented
// as a storage of its own, positions counted from the start of the stretch.
// Every move is clamped to the window before it is passed on, so the storage
// below never leaves the stretch through the window. `Base` is the access
// below: StreamDecorator<InputStorage> (reading and moving the wrapped storage
// itself, NestedInputStorage) or MoveInMoveOutInputStorage (a shared-position
// view, so the shared storage stays where it stood).
#pragma once

#include <algorithm>
#include <cstdint>

#include "raster/core/InputStorage.h"

template <class Base>
class MovableInputStreamBound : public Base {
 public:
  // Base is made over `storage` at its current position and moved to start.
  MovableInputStreamBound(InputStorage* storage, int64_t start, int64_t end) : Base(storage) {
    if (!storage) {
      remaining_ = -1;
      return;
    }
    Base::move(start - Base::tell());
    window_start_ = start;
    window_end_ = std::max(start, end);
    remaining_ = window_end_ - window_start_;
  }

  bool fail() override { return remaining_ < 0; }
  void close() override { remaining_ = -1; }
  int get() override {
    if (remaining_ <= 0) return -1;
    const int c = Base::get();
    if (c != -1) --remaining_;
    return c;
  }
  int64_t read(void* buffer, int64_t n) override {
    if (remaining_ <= 0 || n <= 0) return 0;
    const int64_t r = std::max<int64_t>(Base::read(buffer, std::min(n, remaining_)), 0);
    remaining_ -= r;
    return r;
  }
  int64_t skip(int64_t n) override {
    if (remaining_ <= 0 || n <= 0) return 0;
    return pass(std::min(n, remaining_));
  }
  int64_t tell() override { return fail() ? 0 : size() - remaining_; }
  int64_t move(int64_t n) override {
    if (fail()) return 0;
    return pass(std::clamp(n, remaining_ - size(), remaining_));
  }
  int64_t size() override { return window_end_ - window_start_; }
  bool rewind() override {
    if (fail()) return false;
    pass(remaining_ - size());
    return remaining_ == size();
  }
  bool seek_end() override {
    if (fail()) return false;
    const int64_t old = remaining_;
    return pass(remaining_) == old;
  }
  int64_t seek(int64_t pos) override {
    if (!rewind()) return 0;
    return move(pos);
  }
  int64_t seek_from_end(int64_t off) override {
    if (!seek_end()) return 0;
    return pass(std::clamp<int64_t>(off, -size(), 0));
  }
  bool eof() override { return size() == 0 || remaining_ == 0; }
  bool unget() override { return !fail() && remaining_ < size() && pass(-1) == -1; }

 private:
  // Moves the storage below by d (already inside the window).
  int64_t pass(int64_t d) {
    const int64_t r = Base::move(d);
    remaining_ -= r;
    return r;
  }

  int64_t remaining_ = 0;
  int64_t window_end_ = 0;
  int64_t window_start_ = 0;
};
