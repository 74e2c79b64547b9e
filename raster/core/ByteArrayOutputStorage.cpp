/*
 * Writes into a borrowed buffer while keeping 0 <= cursor_ <= written_end_ <= limit_. Positioning
 * is clamped to the written end and not to the buffer's end, so no unwritten gap can arise between
 * data.
 */
#include "raster/core/ByteArrayOutputStorage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/StorageClamp.h"

ByteArrayOutputStorage::ByteArrayOutputStorage(void* buffer, int64_t n)
    : begin_(static_cast<uint8_t*>(buffer)), limit_(buffer && n > 0 ? n : 0) {}

void ByteArrayOutputStorage::close() {
  begin_ = nullptr;
  limit_ = cursor_ = written_end_ = 0;
}

int ByteArrayOutputStorage::put(int byte) {
  if (cursor_ >= limit_) return -1;
  begin_[cursor_++] = static_cast<uint8_t>(byte);
  written_end_ = std::max(written_end_, cursor_);
  // The returned byte is 0 to 255, so writing 0xFF gives 255 and is not mistaken for the -1 of a
  // full buffer.
  return static_cast<uint8_t>(byte);
}

int64_t ByteArrayOutputStorage::write(const void* buffer, int64_t n) {
  const int64_t k = std::min(n, limit_ - cursor_);
  if (k <= 0) return 0;
  std::memcpy(begin_ + cursor_, buffer, static_cast<size_t>(k));
  cursor_ += k;
  written_end_ = std::max(written_end_, cursor_);
  return k;
}

int64_t ByteArrayOutputStorage::pad(int64_t n) {
  const int64_t k = std::min(n, limit_ - cursor_);
  if (k <= 0) return 0;
  cursor_ += k;
  // Only the part past the written end is zeroed. With 5 bytes written and the cursor at 2, a pad
  // of 6 moves to 8, keeps bytes 2 to 4 and clears 5 to 7.
  if (cursor_ > written_end_) {
    std::memset(begin_ + written_end_, 0, static_cast<size_t>(cursor_ - written_end_));
    written_end_ = cursor_;
  }
  return k;
}

bool ByteArrayOutputStorage::rewind() {
  cursor_ = 0;
  return true;
}

bool ByteArrayOutputStorage::seek_end() {
  cursor_ = written_end_;
  return true;
}

int64_t ByteArrayOutputStorage::move(int64_t n) {
  return rst_move_position(cursor_, n, written_end_);
}

int64_t ByteArrayOutputStorage::seek(int64_t pos) {
  cursor_ = rst_clamp_target(0, pos, 0, written_end_);
  return cursor_;
}

int64_t ByteArrayOutputStorage::seek_from_end(int64_t off) {
  cursor_ = rst_clamp_target(written_end_, off, 0, written_end_);
  return cursor_ - written_end_;
}

std::unique_ptr<InputStorage> ByteArrayOutputStorage::to_input() {
  std::unique_ptr<InputStorage> input(new (std::nothrow)
                                          ByteArrayInputStorage(begin_, written_end_));
  // Must follow the construction above, since close() clears the pointer and the length it uses.
  // The storage is closed even when the allocation fails.
  close();
  return input;
}
