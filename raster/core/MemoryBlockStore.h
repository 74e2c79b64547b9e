// A growable byte sequence held as a list of equal-sized blocks, shared by a
// memory output storage and the input storages that read it (through
// CountedPointer). Growth only appends a block; stored bytes never move.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class MemoryBlockStore {
 public:
  static constexpr uint64_t kDefaultBlockSize = 8192;

  // An empty store. With `initial`, one block is added and block_size bytes
  // are copied from it (the store stays empty when that block cannot be
  // allocated). A block size of 0 is taken as kDefaultBlockSize.
  explicit MemoryBlockStore(uint64_t block_size, const void* initial = nullptr);
  MemoryBlockStore(const MemoryBlockStore&) = delete;
  MemoryBlockStore& operator=(const MemoryBlockStore&) = delete;

  uint64_t block_size() const { return block_size_; }
  // Bytes stored: the highest position written.
  int64_t byte_size() const { return byte_size_; }
  size_t block_count() const { return blocks_.size(); }
  // Appends one block; null when it cannot be allocated.
  uint8_t* add_block();

  // Copies up to n bytes from `position` (below byte_size only); the count.
  int64_t read_at(int64_t position, void* destination, int64_t n) const;
  // Copies n bytes to `position` (<= byte_size), adding blocks as needed and
  // raising byte_size; zero bytes when `source` is null. The count copied,
  // short when a block cannot be added.
  int64_t write_at(int64_t position, const void* source, int64_t n);
  // The byte at `position`, or -1 at or past byte_size.
  int byte_at(int64_t position) const {
    if (position < 0 || position >= byte_size_) return -1;
    const uint64_t p = static_cast<uint64_t>(position);
    return blocks_[p / block_size_][p % block_size_];
  }
  // Stores one byte at `position` (<= byte_size); false when a block cannot
  // be added.
  bool put_at(int64_t position, uint8_t b) {
    if (position < 0 || position > byte_size_) return false;
    const uint64_t p = static_cast<uint64_t>(position);
    const uint64_t index = p / block_size_;
    uint8_t* block = index < blocks_.size() ? blocks_[index].get() : add_block();
    if (!block) return false;
    block[p % block_size_] = b;
    if (position == byte_size_) ++byte_size_;
    return true;
  }

 private:
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint64_t block_size_;
  int64_t byte_size_ = 0;
};
