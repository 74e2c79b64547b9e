// Output storage in memory over a shared block store. Any number of memory
// input storages may read the same store (to_input, or the constructors of
// MemoryInputStorage); bytes written later are visible to them.
#pragma once

#include <memory>

#include "raster/core/CountedPointer.h"
#include "raster/core/MemoryBlockStore.h"
#include "raster/core/OutputStorage.h"

class MemoryOutputStorage : public OutputStorage {
 public:
  explicit MemoryOutputStorage(uint64_t block_size = MemoryBlockStore::kDefaultBlockSize);

  // Another counted reference to the block store (empty when it could not be
  // made).
  CountedPointer<MemoryBlockStore> blocks() const { return store_; }

  // True after close, or when the block store could not be allocated.
  bool fail() override { return closed_ || !store_; }
  // Marks the storage closed; writing still works and stays visible to the
  // input storages sharing the store.
  void close() override { closed_ = true; }
  int put(int byte) override;
  int64_t write(const void* buffer, int64_t n) override;
  int64_t pad(int64_t n) override;
  int64_t tell() override { return position_; }
  int64_t size() override { return store_ ? store_->byte_size() : 0; }
  bool rewind() override;
  bool seek_end() override;
  int64_t move(int64_t n) override;
  std::unique_ptr<InputStorage> to_input() override;

 private:
  int64_t position_ = 0;
  bool closed_ = false;
  CountedPointer<MemoryBlockStore> store_;
};
