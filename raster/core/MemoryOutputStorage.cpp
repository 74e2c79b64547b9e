/*
 * Writes into a counted block store at a private position that advances by the count the store
 * accepted, and hands the same store, not a copy, to the readers it makes.
 */
#include "raster/core/MemoryOutputStorage.h"

#include <new>

#include "raster/core/MemoryInputStorage.h"
#include "raster/core/StorageClamp.h"

MemoryOutputStorage::MemoryOutputStorage(uint64_t block_size)
    : store_(make_counted<MemoryBlockStore>(block_size)) {}

int MemoryOutputStorage::put(int byte) {
  // The cast keeps the result in 0..255: put(-1) stores and returns 255, which cannot be mistaken
  // for the failure value -1.
  const uint8_t b = static_cast<uint8_t>(byte);
  if (!store_ || !store_->put_at(position_, b)) return -1;
  ++position_;
  return b;
}

int64_t MemoryOutputStorage::write(const void* buffer, int64_t n) {
  if (!store_ || n <= 0) return 0;
  const int64_t w = store_->write_at(position_, buffer, n);
  position_ += w;
  return w;
}

// Bytes passed over keep their values; bytes added at the end are 0.
int64_t MemoryOutputStorage::pad(int64_t n) {
  if (!store_ || n <= 0) return 0;
  const int64_t moved = move(n);
  // At position 1 of 3 bytes, n = 5 makes move pass 2 bytes; the null source then adds the other 3
  // as zeros.
  const int64_t added = store_->write_at(position_, nullptr, n - moved);
  position_ += added;
  return moved + added;
}

bool MemoryOutputStorage::rewind() {
  position_ = 0;
  return true;
}

bool MemoryOutputStorage::seek_end() {
  position_ = size();
  return true;
}

int64_t MemoryOutputStorage::move(int64_t n) { return rst_move_position(position_, n, size()); }

std::unique_ptr<InputStorage> MemoryOutputStorage::to_input() {
  std::unique_ptr<InputStorage> input(new (std::nothrow) MemoryInputStorage(store_));
  close();
  return input;
}
