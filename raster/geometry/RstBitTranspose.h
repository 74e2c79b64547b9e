// Transposition of square bit matrices held as words, for the 1-bit block
// rotator and the run-length rotator.
#pragma once

#include <cstdint>

// Transposes the n x n bit matrix of n words of n bits (n = 8, 16 or 32; row
// i is word i, column j its bit n - 1 - j) by swapping ever smaller
// off-diagonal blocks.
template <class T>
inline void rst_transpose_bits(T* a) {
  constexpr unsigned n = sizeof(T) * 8;
  uint32_t m = (uint32_t{1} << (n / 2)) - 1;
  for (unsigned j = n / 2; j != 0; j >>= 1, m ^= m << j) {
    for (unsigned k = 0; k < n; k = (k + j + 1) & ~j) {
      const uint32_t t = (uint32_t{a[k]} ^ (uint32_t{a[k + j]} >> j)) & m;
      a[k] = static_cast<T>(a[k] ^ t);
      a[k + j] = static_cast<T>(a[k + j] ^ (t << j));
    }
  }
}
