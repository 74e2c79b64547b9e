/*
 * Gives each view its own position over a shared storage by bracketing every get and read between
 * move_in and move_out. Repositioning the view changes only its own number, so the shared storage
 * is not moved until data is needed. The saved position lives in the view and is valid only within
 * one such bracket.
 */
#include "raster/core/MoveInMoveOutInputStorage.h"

#include <algorithm>

#include "raster/core/StorageClamp.h"

MoveInMoveOutInputStorage::MoveInMoveOutInputStorage(InputStorage* shared)
    : StreamDecorator<InputStorage>(shared),
      position_(shared ? std::max<int64_t>(shared->tell(), 0) : 0) {}

MoveInMoveOutInputStorage::MoveInMoveOutInputStorage(InputStorage* shared, int64_t position)
    : StreamDecorator<InputStorage>(shared), position_(std::max<int64_t>(position, 0)) {}

bool MoveInMoveOutInputStorage::move_in() {
  saved_position_ = wrapped_->tell();
  // With the shared storage at 5 of 100 bytes and the view at 1000, d is 995 but only 95 can be
  // moved, so this returns false and move_out goes back by 95.
  const int64_t d = position_ - saved_position_;
  return wrapped_->move(d) == d;
}

// The shared storage goes back where it stood, also after a failed move in.
void MoveInMoveOutInputStorage::move_out() { wrapped_->move(saved_position_ - wrapped_->tell()); }

int MoveInMoveOutInputStorage::get() {
  if (!wrapped_) return -1;
  int c = -1;
  if (move_in()) {
    c = wrapped_->get();
    if (c != -1) ++position_;
  }
  move_out();
  return c;
}

int64_t MoveInMoveOutInputStorage::read(void* buffer, int64_t n) {
  if (!wrapped_ || n <= 0) return 0;
  int64_t r = 0;
  if (move_in()) {
    r = std::max<int64_t>(wrapped_->read(buffer, n), 0);
    // Only bytes delivered count, so after a short read the view stands just behind the last of
    // them.
    position_ += r;
  }
  move_out();
  return r;
}

int64_t MoveInMoveOutInputStorage::move(int64_t n) {
  // There is no upper limit at the storage's end; from 1000, a move of -2000 stops at 0 and
  // returns -1000.
  const int64_t target = rst_clamp_target(position_, n, 0, INT64_MAX);
  const int64_t moved = target - position_;
  position_ = target;
  return moved;
}

bool MoveInMoveOutInputStorage::rewind() {
  position_ = 0;
  return true;
}

bool MoveInMoveOutInputStorage::seek_end() {
  position_ = wrapped_ ? std::max<int64_t>(wrapped_->size(), 0) : 0;
  return true;
}
