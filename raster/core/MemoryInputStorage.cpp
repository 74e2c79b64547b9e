/*
 * Reads a counted, shareable block store through a position of the reader's own, asking the store
 * for its size at each move or seek_end so that bytes appended later can be reached.
 */
#include "raster/core/MemoryInputStorage.h"

#include <utility>

#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/StorageClamp.h"

MemoryInputStorage::MemoryInputStorage(const MemoryOutputStorage& output)
    : store_(output.blocks()) {}

MemoryInputStorage::MemoryInputStorage(CountedPointer<MemoryBlockStore> store)
    : store_(std::move(store)) {}

int MemoryInputStorage::get() {
  if (!store_) return -1;
  const int b = store_->byte_at(position_);
  // A negative result leaves the position where it is, so a later get tries the same byte again.
  if (b >= 0) ++position_;
  return b;
}

int64_t MemoryInputStorage::read(void* buffer, int64_t n) {
  if (!store_) return 0;
  const int64_t r = store_->read_at(position_, buffer, n);
  position_ += r;
  return r;
}

int64_t MemoryInputStorage::move(int64_t n) { return rst_move_position(position_, n, size()); }

bool MemoryInputStorage::rewind() {
  position_ = 0;
  return true;
}

bool MemoryInputStorage::seek_end() {
  position_ = size();
  return true;
}
