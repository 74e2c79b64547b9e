#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "raster/codec/RstCodeBuffer.h"

// Coded data held in memory, handed out in blocks of at most `block` bytes
// (so that callers can cut the data at any byte). The memory stays the
// caller's and must outlive the source.
class RstMemoryCodeSource final : public RstCodeSource {
 public:
  RstMemoryCodeSource(const unsigned char* data, size_t size, unsigned block = 8192)
      : data_(data), size_(size), block_(std::max(block, 1u)) {}

  unsigned read_block(unsigned char* out, unsigned capacity) override {
    ++reads_;
    const size_t n = std::min<size_t>({size_ - offset_, capacity, block_});
    if (n != 0) std::memcpy(out, data_ + offset_, n);
    offset_ += n;
    return static_cast<unsigned>(n);
  }

  void rewind() { offset_ = 0; }
  size_t offset() const { return offset_; }
  unsigned reads() const { return reads_; }

 private:
  const unsigned char* data_;
  size_t size_;
  unsigned block_;
  size_t offset_ = 0;
  unsigned reads_ = 0;
};
