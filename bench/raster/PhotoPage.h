// A seeded photograph-like colour page for the raster benchmarks (LZW, JPEG,
// rotation): A4 (210 x 297 mm) at a given resolution, 8-bit RGB, interleaved. Smooth
// lighting over a few soft-edged objects, fine texture and sensor noise, so
// that neither flat runs nor pure noise dominate. Built once per resolution.
#pragma once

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

inline RgbPage make_photo_page(int dpi, uint32_t seed) {
  RgbPage p;
  p.width = static_cast<uint32_t>(210.0 / 25.4 * dpi);
  p.height = static_cast<uint32_t>(297.0 / 25.4 * dpi);
  p.pixels.resize(size_t(p.width) * p.height * 3);
  std::mt19937 rng(seed);
  struct Blob {
    double x, y, r, c[3];
  };
  std::vector<Blob> blobs;
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 12; ++i) {
    blobs.push_back({unit(rng) * p.width,
                     unit(rng) * p.height,
                     (0.05 + unit(rng) * 0.2) * p.width,
                     {unit(rng) * 255, unit(rng) * 255, unit(rng) * 255}});
  }
  std::normal_distribution<double> noise(0.0, 2.0);
  uint8_t* out = p.pixels.data();
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      const double fx = double(x) / p.width, fy = double(y) / p.height;
      double c[3] = {90 + 80 * fx, 110 + 60 * fy, 140 - 50 * fx * fy};
      for (const Blob& b : blobs) {
        const double d = std::hypot(x - b.x, y - b.y);
        const double w = 1.0 / (1.0 + std::exp((d - b.r) / (0.004 * p.width)));
        for (int k = 0; k < 3; ++k) c[k] = c[k] * (1 - w) + b.c[k] * w;
      }
      const double texture = 6 * std::sin(x * 0.21) * std::sin(y * 0.17);
      for (int k = 0; k < 3; ++k) {
        const double v = c[k] + texture + noise(rng);
        *out++ = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return p;
}

// The page at `dpi` (seed 1), made on first use.
inline const RgbPage& photo_page(int dpi) {
  static std::map<int, std::unique_ptr<RgbPage>> pages;
  std::unique_ptr<RgbPage>& slot = pages[dpi];
  if (!slot) slot = std::make_unique<RgbPage>(make_photo_page(dpi, 1));
  return *slot;
}

}  // namespace bench_pages
