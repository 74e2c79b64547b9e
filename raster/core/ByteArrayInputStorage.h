// Input storage over bytes the caller keeps valid and unchanged for the
// storage's life; nothing is copied or freed. Every position is clamped to
// the array.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/InputStorage.h"

class ByteArrayInputStorage : public InputStorage {
 public:
  ByteArrayInputStorage(const void* data, int64_t n);
  ByteArrayInputStorage(const void* first, const void* end);

  // True after close.
  bool fail() override { return begin_ == nullptr; }
  void close() override;
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t skip(int64_t n) override;
  int64_t tell() override { return cursor_; }
  int64_t move(int64_t n) override;
  int64_t size() override { return size_; }
  bool rewind() override;
  bool seek_end() override;
  int64_t seek(int64_t pos) override;
  int64_t seek_from_end(int64_t off) override;

 private:
  const uint8_t* begin_;
  int64_t size_;
  int64_t cursor_ = 0;
};

// The caller's bytes as a record that makes byte-array input storages.
struct ByteArraySource {
  ByteArraySource(const void* d, uint64_t n) : data(d), size(n) {}
  // A new storage over the bytes; null when it cannot be allocated or the
  // size does not fit a storage.
  std::unique_ptr<ByteArrayInputStorage> create_storage() const;

  const void* data;
  uint64_t size;
};
