// Splits a fuzzer's input into a few leading parameter bytes and the coded
// data that follows them.
#pragma once

#include <cstddef>
#include <cstdint>

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // The next n (1..4) bytes as a big-endian number, 0 for bytes past the end.
  uint32_t take(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | (at_ < size_ ? data_[at_++] : 0);
    return v;
  }

  const unsigned char* rest() const { return data_ + at_; }
  size_t rest_size() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};
