/*
 * Serves reads from a window in memory and turns to the wrapped storage when the window is used
 * up. get and read drain the window first and then call refill, which relies on position_ having
 * reached data_end_, where the wrapped storage stands. move, seek and rewind change only position_
 * while the target lies in the window; otherwise they reposition the wrapped storage and leave the
 * window empty there.
 */
#include "raster/core/InputStorageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/StorageClamp.h"

InputStorageBuffer::InputStorageBuffer(InputStorage* wrapped, int64_t capacity)
    : StreamDecorator<InputStorage>(wrapped) {
  if (capacity > 0) buffer_.reset(new (std::nothrow) uint8_t[capacity]);
  // With capacity 0, refill's n >= capacity_ test holds for each request, so an unbuffered
  // decorator still reads, directly from the wrapped storage.
  capacity_ = buffer_ ? capacity : 0;
  if (wrapped_) position_ = data_base_ = data_end_ = std::max<int64_t>(wrapped_->tell(), 0);
}

void InputStorageBuffer::restart_at_wrapped() {
  position_ = data_base_ = data_end_ = std::max<int64_t>(wrapped_->tell(), 0);
}

void InputStorageBuffer::close() {
  // Hands back the bytes read ahead: with position 3 and data_end 8 the wrapped storage steps back
  // 5.
  if (wrapped_) wrapped_->move(position_ - data_end_);
  StreamDecorator<InputStorage>::close();
}

int64_t InputStorageBuffer::refill(uint8_t* destination, int64_t n) {
  data_base_ = data_end_ = position_;
  if (n >= capacity_) {
    const int64_t r = std::max<int64_t>(wrapped_->read(destination, n), 0);
    position_ = data_base_ = data_end_ = position_ + r;
    return r;
  }
  const int64_t r = wrapped_->read(buffer_.get(), capacity_);
  if (r < 1) return 0;
  data_end_ = position_ + r;
  const int64_t k = std::min(r, n);
  std::memcpy(destination, buffer_.get(), static_cast<size_t>(k));
  position_ += k;
  return k;
}

int InputStorageBuffer::get() {
  if (position_ < data_end_) return buffer_[position_++ - data_base_];
  if (!wrapped_) return -1;
  uint8_t b = 0;
  return refill(&b, 1) == 1 ? b : -1;
}

int64_t InputStorageBuffer::read(void* buffer, int64_t n) {
  if (n <= 0 || !wrapped_) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  const int64_t a = std::min(data_end_ - position_, n);
  if (a > 0) {
    std::memcpy(out, buffer_.get() + (position_ - data_base_), static_cast<size_t>(a));
    position_ += a;
    if (a == n) return n;
  }
  const int64_t taken = std::max<int64_t>(a, 0);
  return taken + refill(out + taken, n - taken);
}

int64_t InputStorageBuffer::move(int64_t n) {
  if (!wrapped_ || n == 0) return 0;
  const int64_t t = rst_clamp_target(position_, n, INT64_MIN, INT64_MAX);
  // data_end_ itself counts as inside, because the wrapped storage already stands there and the
  // next read refills from it.
  if (data_base_ <= t && t <= data_end_) {
    position_ = t;
    return n;
  }
  // The wrapped storage stands at data_end and clamps the move to its bounds.
  const int64_t old = position_;
  // Example: window [0, 8), position 3, size 16, move(20). The target is 23, so the wrapped
  // storage is asked for 15, moves 8 and stops at 16; the result is 16 - 3 = 13.
  const int64_t moved = wrapped_->move(rst_clamp_target(t, -data_end_, INT64_MIN, INT64_MAX));
  position_ = data_base_ = data_end_ = data_end_ + moved;
  return position_ - old;
}

bool InputStorageBuffer::rewind() {
  if (!wrapped_) return false;
  // A window that starts at 0 still holds the first bytes, so the wrapped storage need not move.
  if (data_base_ == 0) {
    position_ = 0;
    return true;
  }
  if (!wrapped_->rewind()) return false;
  position_ = data_base_ = data_end_ = 0;
  return true;
}

bool InputStorageBuffer::seek_end() {
  if (!wrapped_ || !wrapped_->seek_end()) return false;
  restart_at_wrapped();
  return true;
}

int64_t InputStorageBuffer::seek(int64_t pos) {
  if (!wrapped_) return 0;
  if (pos < 0) pos = 0;
  if (data_base_ <= pos && pos <= data_end_) {
    position_ = pos;
    return pos;
  }
  wrapped_->seek(pos);
  restart_at_wrapped();
  return position_;
}

int64_t InputStorageBuffer::seek_from_end(int64_t off) {
  if (!wrapped_) return 0;
  const int64_t s = wrapped_->size();
  return seek(rst_clamp_target(s, off, 0, s)) - s;
}

int64_t InputStorageBuffer::resize_buffer(int64_t n) {
  if (n < 1) n = 1;
  std::unique_ptr<uint8_t[]> next(new (std::nothrow) uint8_t[n]);
  if (!next) return capacity_;
  // The whole window is kept, including bytes already read, so positions keep their offsets from
  // data_base_ in the new buffer.
  if (data_end_ - data_base_ <= n) {
    if (data_end_ > data_base_) {
      std::memcpy(next.get(), buffer_.get(), static_cast<size_t>(data_end_ - data_base_));
    }
  } else if (wrapped_) {
    wrapped_->move(position_ - data_end_);
    restart_at_wrapped();
  }
  buffer_ = std::move(next);
  capacity_ = n;
  return n;
}

bool InputStorageBuffer::sync() {
  if (!wrapped_ || !buffer_) return false;
  const int64_t unread = data_end_ - position_;
  // Slides the unread bytes to the front to make room. With capacity 8, window [0, 8) and position
  // 5, 3 bytes move, data_base_ becomes 5 and up to 5 more are read, giving at most [5, 13).
  if (data_base_ < position_) {
    std::memmove(buffer_.get(), buffer_.get() + (position_ - data_base_),
                 static_cast<size_t>(unread));
    data_base_ = position_;
  }
  const int64_t room = capacity_ - unread;
  if (room <= 0) return true;
  const int64_t r = wrapped_->read(buffer_.get() + unread, room);
  if (r > 0) data_end_ += r;
  return r > 0;
}
