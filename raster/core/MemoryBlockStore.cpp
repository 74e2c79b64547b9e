/*
 * Maps a byte position to a block by division and to an offset in it by remainder. Reads and
 * writes go piece by piece, each piece ending at a block border or at the end of the request.
 */
#include "raster/core/MemoryBlockStore.h"

#include <algorithm>
#include <cstring>
#include <new>

MemoryBlockStore::MemoryBlockStore(uint64_t block_size, const void* initial)
    : block_size_(block_size == 0 ? kDefaultBlockSize : block_size) {
  if (!initial) return;
  if (uint8_t* block = add_block()) {
    std::memcpy(block, initial, block_size_);
    byte_size_ = static_cast<int64_t>(block_size_);
  }
}

uint8_t* MemoryBlockStore::add_block() {
  try {
    // Making room first means push_back cannot fail after the block is allocated; a failed reserve
    // becomes a null result.
    blocks_.reserve(blocks_.size() + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_size_]);
  if (!block) return nullptr;
  blocks_.push_back(std::move(block));
  return blocks_.back().get();
}

int64_t MemoryBlockStore::read_at(int64_t position, void* destination, int64_t n) const {
  if (n <= 0 || position < 0 || position >= byte_size_) return 0;
  // Limiting n before adding keeps position + n from overflowing. With blocks of 8 and 20 bytes
  // stored, reading 10 from 6 copies pieces of 2 and 8.
  const int64_t end = position + std::min(n, byte_size_ - position);
  auto* out = static_cast<uint8_t*>(destination);
  for (int64_t p = position; p < end;) {
    const uint64_t offset = static_cast<uint64_t>(p) % block_size_;
    const int64_t piece = std::min<int64_t>(end - p, static_cast<int64_t>(block_size_ - offset));
    std::memcpy(out, blocks_[static_cast<uint64_t>(p) / block_size_].get() + offset, piece);
    out += piece;
    p += piece;
  }
  return end - position;
}

int64_t MemoryBlockStore::write_at(int64_t position, const void* source, int64_t n) {
  if (n <= 0 || position < 0 || position > byte_size_) return 0;
  const auto* in = static_cast<const uint8_t*>(source);
  int64_t done = 0;
  while (done < n) {
    const uint64_t p = static_cast<uint64_t>(position + done);
    const uint64_t index = p / block_size_;
    // Since position is at most byte_size_, index is at most the block count, so one added block
    // is enough.
    uint8_t* block = index < blocks_.size() ? blocks_[index].get() : add_block();
    if (!block) break;
    const uint64_t offset = p % block_size_;
    const int64_t piece = std::min<int64_t>(n - done, static_cast<int64_t>(block_size_ - offset));
    if (in) {
      std::memcpy(block + offset, in + done, piece);
    } else {
      std::memset(block + offset, 0, piece);
    }
    done += piece;
    // Raised after each piece, so a write cut short still counts what it stored; overwriting never
    // lowers it.
    byte_size_ = std::max(byte_size_, position + done);
  }
  return done;
}
