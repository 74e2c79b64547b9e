// Input storage decorator that reverses the bit order of every byte passing
// through it (bit 7 becomes bit 0 and so on), for data stored least
// significant bit first. Positioning is forwarded to the wrapped storage,
// which it does not own.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"

class BitReverseInput : public InputStorage {
 public:
  explicit BitReverseInput(InputStorage* base) : base_(base) {}

  // The 8-bit reversal of `value`.
  static uint8_t reverse(uint8_t value);

  bool fail() override { return base_->fail(); }
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t skip(int64_t n) override { return base_->skip(n); }
  int64_t tell() override { return base_->tell(); }
  int64_t move(int64_t n) override { return base_->move(n); }
  int64_t size() override { return base_->size(); }
  bool rewind() override { return base_->rewind(); }
  bool seek_end() override { return base_->seek_end(); }
  int64_t seek(int64_t pos) override { return base_->seek(pos); }
  int64_t seek_from_end(int64_t off) override { return base_->seek_from_end(off); }
  bool eof() override { return base_->eof(); }

 private:
  InputStorage* base_;
};
