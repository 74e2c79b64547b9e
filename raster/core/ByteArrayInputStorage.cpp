/*
 * Reads from a borrowed array through one cursor that stays within 0 and the size. Reads take what
 * is left, and the positioning calls pass through shared clamping helpers.
 */
#include "raster/core/ByteArrayInputStorage.h"

#include <cstring>
#include <new>

#include "raster/core/StorageClamp.h"

// A null pointer or a count of 0 or less gives size 0. Only the null pointer also makes fail()
// true.
ByteArrayInputStorage::ByteArrayInputStorage(const void* data, int64_t n)
    : begin_(static_cast<const uint8_t*>(data)), size_(data && n > 0 ? n : 0) {}

ByteArrayInputStorage::ByteArrayInputStorage(const void* first, const void* end)
    : ByteArrayInputStorage(
          first, static_cast<const uint8_t*>(end) - static_cast<const uint8_t*>(first)) {}

void ByteArrayInputStorage::close() {
  begin_ = nullptr;
  // With the size at 0, later reads stop at their range checks and never touch the null pointer.
  size_ = 0;
  cursor_ = 0;
}

int ByteArrayInputStorage::get() {
  if (cursor_ >= size_) return -1;
  return begin_[cursor_++];
}

int64_t ByteArrayInputStorage::read(void* buffer, int64_t n) {
  if (n <= 0) return 0;
  // With 10 bytes and the cursor at 8, a request for 5 gives 2.
  const int64_t k = n < size_ - cursor_ ? n : size_ - cursor_;
  if (k <= 0) return 0;
  std::memcpy(buffer, begin_ + cursor_, static_cast<size_t>(k));
  cursor_ += k;
  return k;
}

int64_t ByteArrayInputStorage::skip(int64_t n) { return n > 0 ? move(n) : 0; }

int64_t ByteArrayInputStorage::move(int64_t n) { return rst_move_position(cursor_, n, size_); }

bool ByteArrayInputStorage::rewind() {
  cursor_ = 0;
  return true;
}

bool ByteArrayInputStorage::seek_end() {
  cursor_ = size_;
  return true;
}

int64_t ByteArrayInputStorage::seek(int64_t pos) {
  cursor_ = rst_clamp_target(0, pos, 0, size_);
  return cursor_;
}

int64_t ByteArrayInputStorage::seek_from_end(int64_t off) {
  cursor_ = rst_clamp_target(size_, off, 0, size_);
  return cursor_ - size_;
}

std::unique_ptr<ByteArrayInputStorage> ByteArraySource::create_storage() const {
  // A larger size would turn negative in the cast and look like an empty array.
  if (size > static_cast<uint64_t>(INT64_MAX)) return nullptr;
  return std::unique_ptr<ByteArrayInputStorage>(
      new (std::nothrow) ByteArrayInputStorage(data, static_cast<int64_t>(size)));
}
