// A view with a position of its own over a storage that other views (and its
// owner) share: each access moves the shared storage to the view's position,
// reads, and moves it back to where it stood, so views can take turns in any
// order on one thread. The shared storage is not owned.
#pragma once

#include <cstdint>

#include "raster/core/StreamDecorator.h"

class MoveInMoveOutInputStorage : public StreamDecorator<InputStorage> {
 public:
  // At the shared storage's current position.
  explicit MoveInMoveOutInputStorage(InputStorage* shared);
  MoveInMoveOutInputStorage(InputStorage* shared, int64_t position);

  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  // Moves only the view's position, which stays 0 or more; a position past the
  // shared storage's end makes the next get or read fail.
  int64_t skip(int64_t n) override { return n > 0 ? move(n) : 0; }
  int64_t move(int64_t n) override;
  int64_t tell() override { return position_; }
  bool rewind() override;
  bool seek_end() override;
  int64_t seek(int64_t pos) override { return InputStorage::seek(pos); }
  int64_t seek_from_end(int64_t off) override { return InputStorage::seek_from_end(off); }
  // The view's own end and step back, not the shared storage's.
  bool eof() override { return !wrapped_ || position_ >= wrapped_->size(); }
  bool unget() override { return InputStorage::unget(); }

 private:
  // Brings the shared storage to the view's position; false when it cannot
  // get there.
  bool move_in();
  void move_out();

  int64_t position_;
  int64_t saved_position_ = 0;
};
