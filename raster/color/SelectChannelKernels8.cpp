/*
 * Copies every stride-th byte to a packed run, choosing a loop with a fixed stride for 2, 3 and 4.
 */
#include "raster/color/SelectChannelKernels8.h"

#include "raster/core/RstCpuClones.h"

namespace {

// The stride is a compile-time constant so that the loop can be vectorised, and forced inlining
// compiles it with the instruction set of the clone that calls it.
template <std::size_t S>
[[gnu::always_inline]] inline void take_every(const std::uint8_t* __restrict in,
                                              std::uint8_t* __restrict out, std::size_t pixels) {
  for (std::size_t p = 0; p < pixels; ++p) out[p] = in[p * S];
}

RST_AVX2_CLONES void take_cloned(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                 std::size_t stride) {
  switch (stride) {
    case 2:
      take_every<2>(in, out, pixels);
      break;
    case 3:
      take_every<3>(in, out, pixels);
      break;
    case 4:
      take_every<4>(in, out, pixels);
      break;
    // Other strides, including 1, give the same result through a plain loop.
    default:
      for (std::size_t p = 0; p < pixels; ++p) out[p] = in[p * stride];
      break;
  }
}

}  // namespace

void SelectChannelKernels8::take(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels,
                                 std::size_t stride) {
  take_cloned(in, out, pixels, stride);
}
