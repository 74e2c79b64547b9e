// The seeded photograph-like page the raster benchmarks share: smooth shapes
// and noise, 8-bit samples interleaved, an A4 page at 300 dpi by default.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

namespace bench_photo {

using Rows = std::vector<std::vector<uint8_t>>;

// A4 at 300 dpi.
inline constexpr uint32_t kA4Width300 = static_cast<uint32_t>(210.0 / 25.4 * 300);
inline constexpr uint32_t kA4Height300 = static_cast<uint32_t>(297.0 / 25.4 * 300);

// `h` rows of `w` pixels of `samples` channels.
inline Rows rows(uint32_t w, uint32_t h, uint32_t samples) {
  Rows out(h, std::vector<uint8_t>(uint64_t{w} * samples));
  std::mt19937 rng(11);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      for (uint32_t s = 0; s < samples; ++s) {
        const int v = static_cast<int>(128 + 60 * ((x * (s + 1) / 97 + y / 53) % 3) -
                                       (x * x / 4096 + y) % 61) +
                      static_cast<int>(rng() % 17);
        out[y][uint64_t{x} * samples + s] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return out;
}

}  // namespace bench_photo
