// The storage that holds no byte; also the end marker of a consecutive
// storage.
#pragma once

#include "raster/core/InputStorage.h"

class EmptyInputStorage : public InputStorage {
 public:
  bool fail() override { return false; }
  int get() override { return -1; }
  int64_t read(void*, int64_t) override { return 0; }
  int64_t tell() override { return 0; }
  int64_t move(int64_t) override { return 0; }
  int64_t size() override { return 0; }
  bool rewind() override { return true; }
  bool seek_end() override { return true; }
  int64_t seek(int64_t) override { return 0; }
  int64_t seek_from_end(int64_t) override { return 0; }
};
