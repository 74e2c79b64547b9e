// Output storage over a caller's fixed buffer: nothing is ever written outside
// it, a full buffer gives short counts, and only the bytes written (or padded,
// which zeroes them) count as data: size() and to_input() never expose bytes
// that were never written.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"

class ByteArrayOutputStorage : public OutputStorage {
 public:
  ByteArrayOutputStorage(void* buffer, int64_t n);

  bool fail() override { return begin_ == nullptr; }
  void close() override;
  int put(int byte) override;
  int64_t write(const void* buffer, int64_t n) override;
  // Advances up to the buffer's end; bytes already written keep their values,
  // bytes beyond the written end become 0.
  int64_t pad(int64_t n) override;
  int64_t tell() override { return cursor_; }
  int64_t size() override { return written_end_; }
  bool rewind() override;
  bool seek_end() override;
  int64_t move(int64_t n) override;
  int64_t seek(int64_t pos) override;
  int64_t seek_from_end(int64_t off) override;
  // An input storage over the bytes written, [0, size()).
  std::unique_ptr<InputStorage> to_input() override;

 private:
  uint8_t* begin_;
  int64_t limit_;
  int64_t cursor_ = 0;
  int64_t written_end_ = 0;
};
