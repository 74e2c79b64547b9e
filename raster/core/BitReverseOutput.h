// Output decorator that reverses the bit order of every byte written (bit i
// moves to bit 7 - i), for data stored least significant bit first.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "raster/core/StreamDecorator.h"

// Byte b reversed is kRstBitReverseTable[b].
inline constexpr std::array<uint8_t, 256> kRstBitReverseTable = [] {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
    t[b] = static_cast<uint8_t>(r);
  }
  return t;
}();

template <class T = OutputStorage, class Base = StreamDecorator<T>>
class BitReverseOutput : public Base {
 public:
  explicit BitReverseOutput(T* wrapped) : Base(wrapped) {}

  int put(int byte) override { return Base::put(kRstBitReverseTable[byte & 0xFF]); }

  // Writes the reversed bytes in pieces; stops where the wrapped storage
  // takes fewer and returns the bytes it took.
  int64_t write(const void* buffer, int64_t n) override {
    const auto* in = static_cast<const uint8_t*>(buffer);
    uint8_t piece[1024];
    int64_t done = 0;
    while (done < n) {
      const int64_t k = std::min<int64_t>(n - done, sizeof piece);
      for (int64_t i = 0; i < k; ++i) piece[i] = kRstBitReverseTable[in[done + i]];
      const int64_t w = Base::write(piece, k);
      if (w > 0) done += w;
      if (w != k) break;
    }
    return done;
  }
};
