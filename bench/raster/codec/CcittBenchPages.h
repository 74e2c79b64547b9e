// The A4 test pages of the CCITT benchmarks, from seeded generators: dense
// 10-point text and an error-diffused photograph-like picture, at 200, 300
// and 600 dpi, as packed 1-bit rows (1 = black). Built once per process.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ccitt_bench {

using Rows = std::vector<std::vector<uint8_t>>;

struct Page {
  uint32_t width = 0;
  uint32_t height = 0;
  Rows rows;
};

// A4 at `dpi`: 210 x 297 mm.
inline Page blank(int dpi) {
  Page p;
  p.width = static_cast<uint32_t>(210.0 / 25.4 * dpi);
  p.height = static_cast<uint32_t>(297.0 / 25.4 * dpi);
  p.rows.assign(p.height, std::vector<uint8_t>((p.width + 7) / 8));
  return p;
}

inline void set(Page& p, uint32_t x, uint32_t y) {
  p.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Lines of 10-point text: glyph cells of strokes, bowls and dots, with word
// gaps, within 2 cm margins.
inline Page text_page(int dpi) {
  Page p = blank(dpi);
  std::mt19937 rng(20261213);
  const uint32_t em = static_cast<uint32_t>(dpi * 10 / 72);
  const uint32_t margin = static_cast<uint32_t>(dpi * 20 / 25.4);
  const uint32_t stroke = em / 12 + 1;
  for (uint32_t top = margin; top + em < p.height - margin; top += em * 12 / 10) {
    uint32_t x = margin;
    while (x + em < p.width - margin) {
      const uint32_t glyph_w = em / 2 + rng() % (em / 4);
      if (rng() % 6 == 0) {
        x += glyph_w;  // word gap
        continue;
      }
      const uint32_t shape = rng();
      const uint32_t gh = em * 7 / 10;
      for (uint32_t y = 0; y < gh; ++y) {
        for (uint32_t dx = 0; dx + 1 < glyph_w; ++dx) {
          const bool stem = (shape & 1) && dx < stroke;
          const bool stem2 = (shape & 2) && dx + stroke + 1 >= glyph_w;
          const bool bar = (shape & 4) && y < stroke;
          const bool mid = (shape & 8) && y >= gh / 2 && y < gh / 2 + stroke;
          const bool foot = (shape & 16) && y + stroke >= gh;
          const int cx = static_cast<int>(dx) - static_cast<int>(glyph_w / 2);
          const int cy = static_cast<int>(y) - static_cast<int>(gh / 2);
          const int r2 = cx * cx * 4 + cy * cy * 2;
          const int rr = static_cast<int>(gh * gh) / 2;
          const bool bowl = (shape & 32) && r2 < rr && r2 > rr * 45 / 100;
          if (stem || stem2 || bar || mid || foot || bowl) set(p, x + dx, top + y);
        }
      }
      x += glyph_w;
    }
  }
  return p;
}

// A photograph-like grey picture (smooth shapes and noise) over the printable
// area, error-diffused to 1 bit.
inline Page dithered_page(int dpi) {
  Page p = blank(dpi);
  std::mt19937 rng(7);
  std::vector<float> err(p.width + 2, 0.0f), next(p.width + 2, 0.0f);
  for (uint32_t y = 0; y < p.height; ++y) {
    std::fill(next.begin(), next.end(), 0.0f);
    for (uint32_t x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x) / p.width, fy = static_cast<float>(y) / p.height;
      float g = 0.5f + 0.3f * std::sin(fx * 9.0f + fy * 3.0f) * std::cos(fy * 7.0f) +
                0.15f * (fx - fy) + 0.05f * (static_cast<float>(rng() % 1000) / 1000.0f - 0.5f);
      g += err[x + 1];
      const bool black = g < 0.5f;
      const float e = g - (black ? 0.0f : 1.0f);
      if (black) set(p, x, y);
      err[x + 2] += e * 7 / 16;
      next[x] += e * 3 / 16;
      next[x + 1] += e * 5 / 16;
      next[x + 2] += e * 1 / 16;
    }
    std::swap(err, next);
  }
  return p;
}

// kind 0: text, 1: picture.
inline const Page& page(int dpi, int kind) {
  static std::unique_ptr<Page> pages[3][2];
  const int i = dpi == 200 ? 0 : dpi == 300 ? 1 : 2;
  if (!pages[i][kind]) {
    pages[i][kind] = std::make_unique<Page>(kind == 0 ? text_page(dpi) : dithered_page(dpi));
  }
  return *pages[i][kind];
}

}  // namespace ccitt_bench
