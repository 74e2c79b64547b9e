// Several input storages read one after the other as one storage. The parts
// are not owned; the caller keeps them valid and deletes them afterwards. A
// part is rewound when reading moves on to it.
#pragma once

#include <cstddef>
#include <vector>

#include "raster/core/EmptyInputStorage.h"
#include "raster/core/InputStorage.h"

class ConsecutiveInputStorage : public InputStorage {
 public:
  explicit ConsecutiveInputStorage(const std::vector<InputStorage*>& parts);
  ConsecutiveInputStorage(const ConsecutiveInputStorage&) = delete;
  ConsecutiveInputStorage& operator=(const ConsecutiveInputStorage&) = delete;

  // True after close.
  bool fail() override { return current_ >= parts_.size(); }
  void close() override { current_ = parts_.size(); }
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t tell() override;
  int64_t move(int64_t n) override;
  int64_t size() override;
  bool rewind() override;
  bool seek_end() override;

 private:
  bool at_end_marker() const { return current_ + 1 >= parts_.size(); }
  InputStorage* part() { return parts_[current_]; }

  size_t current_ = 0;
  std::vector<InputStorage*> parts_;  // the given parts, then &end_marker_
  EmptyInputStorage end_marker_;
};
