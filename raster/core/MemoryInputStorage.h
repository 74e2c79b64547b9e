// Input storage over a shared memory block store.
#pragma once

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/MemoryBlockStore.h"

class MemoryOutputStorage;

class MemoryInputStorage : public InputStorage {
 public:
  // Reads what `output` has written (and writes later), from position 0.
  explicit MemoryInputStorage(const MemoryOutputStorage& output);
  explicit MemoryInputStorage(CountedPointer<MemoryBlockStore> store);

  bool fail() override { return closed_ || !store_; }
  void close() override { closed_ = true; }
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t tell() override { return position_; }
  int64_t move(int64_t n) override;
  int64_t size() override { return store_ ? store_->byte_size() : 0; }
  bool rewind() override;
  bool seek_end() override;

 private:
  int64_t position_ = 0;
  bool closed_ = false;
  CountedPointer<MemoryBlockStore> store_;
};
