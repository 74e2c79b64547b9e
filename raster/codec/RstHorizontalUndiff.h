#pragma once

#include <cstddef>
#include <cstdint>

// Undoes TIFF horizontal differencing (Predictor 2) in place, one line at a
// time: each sample was stored as its difference from the sample of the same
// channel one pixel to the left.
class RstHorizontalUndiff {
 public:
  // 1 bit, 1 sample: differences are XORs, so each bit becomes the XOR of all
  // bits of the line up to and including it (most significant bit first).
  static void undo_1x1(unsigned char* line, size_t bytes);

  // 8 bits, N samples: differences modulo 256 over `width` pixels.
  template <int N>
  static void undo_8xN(unsigned char* line, uint32_t width) {
    static_assert(N == 1 || N == 3 || N == 4, "8-bit layouts with 1, 3 or 4 samples");
    if (width < 2) return;
    const size_t samples = static_cast<size_t>(width) * N;
    for (size_t i = N; i < samples; ++i) {
      line[i] = static_cast<unsigned char>(line[i] + line[i - N]);
    }
  }
};
