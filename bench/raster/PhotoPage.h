// A seeded photograph-like colour page for the raster benchmarks and the JPEG
// tests: A4 (210 x 297 mm) at a given resolution, 8-bit RGB, interleaved.
// Smooth lighting over a few soft-edged objects, fine texture and sensor
// noise, so that neither flat runs nor pure noise dominate. Every pixel is a
// function of its position and the seed alone, so any window of the page can
// be made without making the rest of it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace bench_pages {

struct RgbPage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width x 3 bytes a row

  const uint8_t* row(uint32_t y) const { return pixels.data() + size_t(y) * width * 3; }
};

namespace detail {

inline uint64_t mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Sensor noise of standard deviation 2 from four bytes of a hash: the sum of
// four uniform values is close enough to a normal distribution.
inline double noise_of(uint64_t h) {
  const int sum = int(h & 0xFF) + int(h >> 8 & 0xFF) + int(h >> 16 & 0xFF) + int(h >> 24 & 0xFF);
  return (sum - 510.0) / 255.0 * 3.4641016;  // 1 / sd(sum of 4 U(0,1)) * 2
}

}  // namespace detail

// The window (x0, y0, width, height) of the A4 page at `dpi`; the window is
// clipped to the page.
inline RgbPage make_photo_window(int dpi, uint32_t seed, uint32_t x0, uint32_t y0, uint32_t width,
                                 uint32_t height) {
  const uint32_t page_w = static_cast<uint32_t>(210.0 / 25.4 * dpi);
  const uint32_t page_h = static_cast<uint32_t>(297.0 / 25.4 * dpi);
  RgbPage p;
  p.width = x0 < page_w ? std::min(width, page_w - x0) : 0;
  p.height = y0 < page_h ? std::min(height, page_h - y0) : 0;
  p.pixels.resize(size_t(p.width) * p.height * 3);
  std::mt19937 rng(seed);
  struct Blob {
    double x, y, r, c[3];
    double near2, far2;  // squared distances inside of which w is 1, beyond which 0
  };
  std::vector<Blob> blobs;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double edge = 0.004 * page_w;
  for (int i = 0; i < 12; ++i) {
    Blob b{unit(rng) * page_w,
           unit(rng) * page_h,
           (0.05 + unit(rng) * 0.2) * page_w,
           {unit(rng) * 255, unit(rng) * 255, unit(rng) * 255},
           0,
           0};
    // Beyond 40 edge widths the logistic weight is within 1e-17 of 0 or 1.
    const double inner = std::max(0.0, b.r - 40 * edge), outer = b.r + 40 * edge;
    b.near2 = inner * inner;
    b.far2 = outer * outer;
    blobs.push_back(b);
  }
  std::vector<double> column_wave(p.width);
  for (uint32_t x = 0; x < p.width; ++x) column_wave[x] = std::sin((x0 + x) * 0.21);
  uint8_t* out = p.pixels.data();
  for (uint32_t row = 0; row < p.height; ++row) {
    const uint32_t y = y0 + row;
    const double row_wave = 6 * std::sin(y * 0.17);
    const double fy = double(y) / page_h;
    for (uint32_t col = 0; col < p.width; ++col) {
      const uint32_t x = x0 + col;
      const double fx = double(x) / page_w;
      double c[3] = {90 + 80 * fx, 110 + 60 * fy, 140 - 50 * fx * fy};
      for (const Blob& b : blobs) {
        const double dx = x - b.x, dy = y - b.y, d2 = dx * dx + dy * dy;
        if (d2 >= b.far2) continue;
        const double w = d2 <= b.near2 ? 1.0 : 1.0 / (1.0 + std::exp((std::sqrt(d2) - b.r) / edge));
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - w) + b.c[k] * w;
      }
      const double texture = row_wave * column_wave[col];
      const uint64_t h = detail::mix64((uint64_t{seed} << 40) ^ (uint64_t{y} << 20) ^ x);
      const double n[3] = {detail::noise_of(h), detail::noise_of(h >> 32),
                           detail::noise_of(detail::mix64(h))};
      for (int k = 0; k < 3; ++k) {
        const double v = c[k] + texture + n[k];
        *out++ = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return p;
}

inline RgbPage make_photo_page(int dpi, uint32_t seed) {
  return make_photo_window(dpi, seed, 0, 0, UINT32_MAX, UINT32_MAX);
}

// The page at `dpi` (seed 1), made on first use.
inline const RgbPage& photo_page(int dpi) {
  static std::map<int, std::unique_ptr<RgbPage>> pages;
  std::unique_ptr<RgbPage>& slot = pages[dpi];
  if (!slot) slot = std::make_unique<RgbPage>(make_photo_page(dpi, 1));
  return *slot;
}

}  // namespace bench_pages
