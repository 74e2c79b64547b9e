/*
 * Gathers small writes in one contiguous window and passes them on when they no longer fit, when
 * the position leaves the window or when a caller syncs. put, write and pad meet in write_step,
 * which chooses between extending the window, starting a new one and going straight through.
 * Correct placement rests on the wrapped storage standing at the window's start while bytes are
 * pending, so nothing else may move it in the meantime.
 */
#include "raster/core/OutputStorageBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/StorageClamp.h"

OutputStorageBuffer::OutputStorageBuffer(OutputStorage* wrapped, int64_t capacity)
    : StreamDecorator<OutputStorage>(wrapped) {
  if (capacity > 0) buffer_.reset(new (std::nothrow) uint8_t[capacity]);
  capacity_ = buffer_ ? capacity : 0;
  if (wrapped_) {
    logical_size_ = std::max<int64_t>(wrapped_->size(), 0);
    // The window starts empty at the wrapped storage's own position, so writing continues from
    // there and not from 0.
    position_ = data_base_ = data_end_ = std::max<int64_t>(wrapped_->tell(), 0);
    raise_size(position_);
  }
}

// The wrapped storage must still exist here, because pending bytes are written to it. The result
// is lost, so a caller that has to know about a failure calls sync() first.
OutputStorageBuffer::~OutputStorageBuffer() { sync(); }

bool OutputStorageBuffer::sync() {
  const int64_t n = data_end_ - data_base_;
  if (n <= 0 || !wrapped_) return true;
  const int64_t w = std::max<int64_t>(wrapped_->write(buffer_.get(), n), 0);
  const int64_t reached = data_base_ + w;
  if (w < n) {
    // What did not go out does not count.
    logical_size_ = std::max<int64_t>(wrapped_->size(), 0);
  }
  raise_size(reached);
  // The position may lie before the window's end after a step back. With the window [100, 110) and
  // position 104, the write ends at 110 and the wrapped storage is moved back by 6.
  const int64_t p = std::min(position_, reached);
  // The wrapped storage always ends up where the decorator stands.
  if (p != reached) wrapped_->move(p - reached);
  position_ = data_base_ = data_end_ = p;
  return w == n;
}

int64_t OutputStorageBuffer::write_step(const void* source, int64_t n) {
  if (!wrapped_) return 0;
  if (!window_empty()) {
    const int64_t offset = position_ - data_base_;
    // Room is counted from the position, not from the window's end, because a write after a step
    // back replaces pending bytes.
    if (n <= capacity_ - offset) {
      if (source) {
        std::memcpy(buffer_.get() + offset, source, static_cast<size_t>(n));
      } else if (position_ + n > data_end_) {
        // Zeros go only behind the pending bytes; those between the position and the window's end
        // keep their values.
        const int64_t from = std::max(position_, data_end_);
        std::memset(buffer_.get() + (from - data_base_), 0,
                    static_cast<size_t>(position_ + n - from));
      }
      position_ += n;
      data_end_ = std::max(data_end_, position_);
      raise_size(data_end_);
      return n;
    }
    if (!sync()) return 0;
  }
  // After a sync the wrapped storage stands at the position, so a new window can begin there. A
  // request equal to the capacity gains nothing from copying and goes through; with capacity 0
  // that holds for every request.
  if (n < capacity_) {
    if (source) {
      std::memcpy(buffer_.get(), source, static_cast<size_t>(n));
    } else {
      std::memset(buffer_.get(), 0, static_cast<size_t>(n));
    }
    data_base_ = position_;
    position_ += n;
    data_end_ = position_;
    raise_size(position_);
    return n;
  }
  const int64_t r = std::max<int64_t>(source ? wrapped_->write(source, n) : wrapped_->pad(n), 0);
  position_ += r;
  data_base_ = data_end_ = position_;
  raise_size(position_);
  return r;
}

int OutputStorageBuffer::put(int byte) {
  const uint8_t b = static_cast<uint8_t>(byte);
  // Handles a byte that fits the current window without the general path; an empty or full window
  // is left to write_step.
  if (!window_empty() && position_ - data_base_ < capacity_) {
    buffer_[position_ - data_base_] = b;
    ++position_;
    if (position_ > data_end_) {
      data_end_ = position_;
      raise_size(position_);
    }
    return b;
  }
  return write_step(&b, 1) == 1 ? b : -1;
}

int64_t OutputStorageBuffer::write(const void* buffer, int64_t n) {
  return n > 0 ? write_step(buffer, n) : 0;
}

// Zero bytes may be collected in the buffer only where the storage ends:
// bytes that already exist beyond the window keep their values, so a pad over
// them goes to the wrapped storage, which keeps them.
int64_t OutputStorageBuffer::pad(int64_t n) {
  if (n <= 0 || !wrapped_) return 0;
  int64_t advanced = 0;
  if (!window_empty()) {
    // Pending bytes passed over keep their values.
    advanced = std::min(n, data_end_ - position_);
    position_ += advanced;
    n -= advanced;
    if (n == 0) return advanced;
  }
  if (position_ >= logical_size_) return advanced + write_step(nullptr, n);
  // Existing bytes follow the window, so the pending ones must go out first; that also puts the
  // wrapped storage where its own pad has to begin.
  if (!sync()) return advanced;
  const int64_t r = std::max<int64_t>(wrapped_->pad(n), 0);
  position_ += r;
  data_base_ = data_end_ = position_;
  raise_size(position_);
  return advanced + r;
}

bool OutputStorageBuffer::rewind() {
  if (!sync() || !wrapped_ || !wrapped_->rewind()) return false;
  position_ = data_base_ = data_end_ = 0;
  return true;
}

bool OutputStorageBuffer::seek_end() {
  if (!sync() || !wrapped_ || !wrapped_->seek_end()) return false;
  const int64_t p = wrapped_->tell();
  position_ = data_base_ = data_end_ = p;
  raise_size(p);
  return true;
}

int64_t OutputStorageBuffer::move(int64_t n) {
  if (!wrapped_) return 0;
  const int64_t t = rst_clamp_target(position_, n, 0, logical_size_);
  // The window's end counts as inside, since the next byte can be appended there. With [100, 110)
  // pending, a move from 110 to 104 touches only the position, while one to 90 has to sync.
  if (!window_empty() && data_base_ <= t && t <= data_end_) {
    const int64_t moved = t - position_;
    position_ = t;
    return moved;
  }
  const int64_t old = position_;
  if (!window_empty()) sync();
  // The distance is taken from where the wrapped storage really stands, because a sync that fell
  // short can leave it before the old position.
  const int64_t f = wrapped_->tell();
  const int64_t g = wrapped_->move(t - f);
  position_ = data_base_ = data_end_ = f + g;
  raise_size(position_);
  return position_ - old;
}

bool OutputStorageBuffer::unput() {
  if (!window_empty() && position_ == data_end_ && position_ > data_base_) {
    --position_;
    --data_end_;
    // The byte taken back counts no more where it lay past the wrapped end.
    if (logical_size_ == data_end_ + 1) {
      // With 100 bytes below and [100, 103) pending, the size drops from 103 to 102. If the
      // wrapped storage already held 103 bytes it stays 103, since the old byte there was never
      // replaced.
      logical_size_ = std::max(data_end_, std::max<int64_t>(wrapped_->size(), 0));
    }
    return true;
  }
  return move(-1) == -1;
}

std::unique_ptr<InputStorage> OutputStorageBuffer::to_input() {
  // Without this the new reader would miss the bytes still pending here.
  sync();
  return StreamDecorator<OutputStorage>::to_input();
}

int64_t OutputStorageBuffer::flushed_size() {
  sync();
  return wrapped_ ? wrapped_->size() : 0;
}

int64_t OutputStorageBuffer::resize_buffer(int64_t n) {
  if (n < 1) n = 1;
  // Only the pending bytes have to fit, not the old capacity, so shrinking often needs no write.
  if (data_end_ - data_base_ > n) sync();
  std::unique_ptr<uint8_t[]> next(new (std::nothrow) uint8_t[n]);
  // The old buffer is still in place at this point, so a failed allocation keeps the former
  // capacity and the pending bytes.
  if (!next) return capacity_;
  if (!window_empty()) {
    // The window always begins at the buffer's first byte, so copying its length is enough and the
    // positions stay valid.
    std::memcpy(next.get(), buffer_.get(), static_cast<size_t>(data_end_ - data_base_));
  }
  buffer_ = std::move(next);
  capacity_ = n;
  return n;
}
