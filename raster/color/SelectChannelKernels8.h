// The line kernel of the 8-bit one-channel selection (CtSelectChannel.h):
// out[p] = in[p x stride] for p < pixels, `in` pointing at the kept channel of
// the first pixel. Built for AVX2 beside the baseline; the strides 2, 3 and 4
// are vectorised. The runs must not overlap.
#pragma once

#include <cstddef>
#include <cstdint>

struct SelectChannelKernels8 {
  static void take(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                   std::size_t stride);
};
