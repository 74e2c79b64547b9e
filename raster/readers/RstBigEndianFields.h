// Reads the fixed fields of a big-endian binary header from a storage, one
// after the other, and remembers whether any of them came up short.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "raster/core/InputStorage.h"

class RstBigEndianFields {
 public:
  explicit RstBigEndianFields(InputStorage& storage) : storage_(storage) {}

  // Each read leaves the field unchanged when its bytes are not all there.
  void u8(uint8_t& field) {
    uint8_t b;
    if (take(&b, 1)) field = b;
  }
  void u16(uint16_t& field) {
    uint8_t b[2];
    if (take(b, 2)) field = static_cast<uint16_t>(b[0] << 8 | b[1]);
  }
  void s16(int16_t& field) {
    uint16_t v = static_cast<uint16_t>(field);
    u16(v);
    field = static_cast<int16_t>(v);
  }
  void u32(uint32_t& field) {
    uint8_t b[4];
    if (take(b, 4))
      field = uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 | uint32_t{b[2]} << 8 | b[3];
  }
  template <size_t N>
  void bytes(std::array<uint8_t, N>& field) {
    take(field.data(), N);
  }
  template <size_t N>
  void u16s(std::array<uint16_t, N>& field) {
    for (uint16_t& v : field) u16(v);
  }
  template <size_t N>
  void u32s(std::array<uint32_t, N>& field) {
    for (uint32_t& v : field) u32(v);
  }
  // Passes over n bytes.
  void skip(int64_t n) {
    const int64_t moved = n > 0 ? storage_.skip(n) : 0;
    if (moved > 0) count_ += moved;
    if (moved != n) short_ = true;
  }

  // True once a field or a skip came up short.
  bool short_read() const { return short_; }
  // Bytes consumed so far.
  int64_t count() const { return count_; }

 private:
  bool take(uint8_t* to, int64_t n) {
    const int64_t got = storage_.read(to, n);
    if (got > 0) count_ += got;
    if (got == n) return true;
    short_ = true;
    return false;
  }

  InputStorage& storage_;
  bool short_ = false;
  int64_t count_ = 0;
};
