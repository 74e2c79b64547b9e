/*
 * Serves reads from a clamped byte range of another storage by keeping its own position and
 * seeking the base only when a fetch finds it elsewhere. Other users may therefore move the base
 * between calls. The position advances only by bytes actually obtained.
 */
#include "raster/codec/PlacedInputWindow.h"

#include <algorithm>

#include "raster/core/StorageClamp.h"

PlacedInputWindow::PlacedInputWindow(InputStorage* base, int64_t start, int64_t length)
    : base_(base) {
  const int64_t total = base->size();
  start_ = std::clamp<int64_t>(start, 0, total);
  // Measured from the clamped start, so it cannot go negative: start 25 in a 20-byte base becomes
  // 20 and leaves length 0.
  length_ = std::clamp<int64_t>(length, 0, total - start_);
}

bool PlacedInputWindow::place() {
  const int64_t target = start_ + position_;
  if (base_->tell() == target) return true;
  return base_->seek(target) == target;
}

int PlacedInputWindow::get() {
  if (position_ >= length_ || !place()) return -1;
  const int c = base_->get();
  if (c >= 0) ++position_;
  return c;
}

int64_t PlacedInputWindow::read(void* buffer, int64_t n) {
  n = std::min(n, length_ - position_);
  if (n <= 0 || !place()) return 0;
  const int64_t got = base_->read(buffer, n);
  if (got > 0) position_ += got;
  return got > 0 ? got : 0;
}

int64_t PlacedInputWindow::move(int64_t n) { return rst_move_position(position_, n, length_); }

bool PlacedInputWindow::rewind() {
  position_ = 0;
  return true;
}

bool PlacedInputWindow::seek_end() {
  position_ = length_;
  return true;
}
