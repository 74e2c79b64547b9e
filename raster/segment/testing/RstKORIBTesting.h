// Test kit of the page segmentation: a seeded synthetic L*a*b* page with
// the truth of what it holds, shared by the tests and the benchmarks.
//
// The page (L 255 white, a and b offset by 128) holds, section after
// section down the page and again from the top section when room is left:
// - lines of glyph-like strokes 1 to 12 pixels wide set in words, dark on
//   white;
// - a light colour box holding lines of dark strokes;
// - a dark uniform fill holding lines of light strokes;
// - a dark noise photo block, its lightness smooth and its a and b spread
//   widely, with lines of light and dark strokes over it, beside horizontal and
//   vertical rules 1 and 2 pixels thick.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace rst_korib_testing {

using rst_layer_testing::Image;

// One kind of content: 1 where the page shows it.
struct Truth {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bits;

  Truth() = default;
  Truth(uint32_t w, uint32_t h) : width(w), height(h), bits(uint64_t{w} * h) {}
  uint8_t at(uint32_t x, uint32_t y) const { return bits[uint64_t{y} * width + x]; }
  void set(uint32_t x, uint32_t y) { bits[uint64_t{y} * width + x] = 1; }
  uint64_t count() const {
    uint64_t n = 0;
    for (uint8_t b : bits) n += b;
    return n;
  }
};

struct SyntheticPage {
  Image lab;  // 3 samples: L, a, b
  Truth dark_on_white;
  Truth dark_on_light;
  Truth light_on_dark;
  Truth photo;  // every pixel of the photo blocks, the strokes over them included
  Truth rules;
};

struct Lab {
  uint8_t l, a, b;
};

inline constexpr Lab kWhite{255, 128, 128};
inline constexpr Lab kInk{20, 128, 128};
inline constexpr Lab kLightBox{225, 140, 158};
inline constexpr Lab kBoxInk{40, 126, 120};
inline constexpr Lab kDarkFill{70, 153, 108};
inline constexpr Lab kLightInk{245, 128, 128};
inline constexpr Lab kPhotoInk{230, 128, 128};
inline constexpr Lab kPhotoDarkInk{4, 128, 128};

// Stroke widths of the lines on white.
inline constexpr uint32_t kWidths[] = {1, 2, 3, 4, 6, 8, 10, 12};

class PageMaker {
 public:
  PageMaker(uint32_t width, uint32_t height, uint32_t seed) : rng_(seed) {
    page_.lab = Image::blank(width, height, 3);
    for (uint64_t i = 0; i < uint64_t{width} * height; ++i) put(i, kWhite);
    page_.dark_on_white = page_.dark_on_light = page_.light_on_dark = page_.photo = page_.rules =
        Truth(width, height);
  }

  SyntheticPage make() {
    const uint32_t w = page_.lab.width, h = page_.lab.height;
    const uint32_t margin = 20;
    uint32_t y = margin;
    for (uint32_t section = 0;; section = (section + 1) % 4) {
      const uint32_t need = section_height(section);
      if (y + need + margin > h || w < 2 * margin + kPhoto) break;
      draw_section(section, margin, w - margin, y);
      y += need + 20;
    }
    return std::move(page_);
  }

 private:
  static uint32_t glyph_height(uint32_t sw) { return 6 * sw + 8; }
  static uint32_t glyph_width(uint32_t sw) { return 3 * sw + 6; }
  static uint32_t box_height() { return glyph_height(2) + glyph_height(6) + 50; }
  static constexpr uint32_t kPhoto = 320;

  uint32_t section_height(uint32_t section) const {
    if (section == 0) {
      uint32_t total = 0;
      for (uint32_t sw : kWidths) total += glyph_height(sw) + std::max<uint32_t>(10, 2 * sw);
      return total;
    }
    return section == 3 ? kPhoto : box_height();
  }

  void put(uint64_t i, Lab c) {
    uint8_t* p = page_.lab.bytes.data() + 3 * i;
    p[0] = c.l;
    p[1] = c.a;
    p[2] = c.b;
  }
  void pixel(uint32_t x, uint32_t y, Lab c, Truth* truth) {
    put(uint64_t{y} * page_.lab.width + x, c);
    if (truth) truth->set(x, y);
  }
  void rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, Lab c, Truth* truth) {
    for (uint32_t y = y0; y < y1; ++y)
      for (uint32_t x = x0; x < x1; ++x) pixel(x, y, c, truth);
  }

  // One glyph of stroke width sw at (x, y): bars chosen from a few shapes.
  void glyph(uint32_t x, uint32_t y, uint32_t sw, Lab c, Truth* truth) {
    const uint32_t gw = glyph_width(sw), gh = glyph_height(sw);
    const uint32_t mid = y + (gh - sw) / 2;
    const auto left = [&] { rect(x, y, x + sw, y + gh, c, truth); };
    const auto right = [&] { rect(x + gw - sw, y, x + gw, y + gh, c, truth); };
    const auto centre = [&] { rect(x + (gw - sw) / 2, y, x + (gw + sw) / 2, y + gh, c, truth); };
    const auto top = [&] { rect(x, y, x + gw, y + sw, c, truth); };
    const auto middle = [&] { rect(x, mid, x + gw, mid + sw, c, truth); };
    const auto bottom = [&] { rect(x, y + gh - sw, x + gw, y + gh, c, truth); };
    switch (rng_() % 7) {
      case 0:
        centre();
        break;
      case 1:
        left();
        bottom();
        break;
      case 2:
        top();
        centre();
        break;
      case 3:
        left();
        right();
        middle();
        break;
      case 4:
        left();
        right();
        top();
        bottom();
        break;
      case 5:
        left();
        top();
        middle();
        bottom();
        break;
      default:
        left();
        right();
        bottom();
        break;
    }
  }

  // Words of 2 to 6 glyphs from x0 up to x1, glyph tops at row y.
  void text_line(uint32_t x0, uint32_t x1, uint32_t y, uint32_t sw, Lab c, Truth* truth) {
    const uint32_t gw = glyph_width(sw);
    uint32_t x = x0;
    for (;;) {
      const uint32_t letters = 2 + rng_() % 5;
      if (x + letters * (gw + sw + 3) > x1) break;
      for (uint32_t i = 0; i < letters; ++i, x += gw + sw + 3) glyph(x, y, sw, c, truth);
      x += 3 * sw + 8;
    }
  }

  void draw_section(uint32_t section, uint32_t x0, uint32_t x1, uint32_t y) {
    switch (section) {
      case 0:
        for (uint32_t sw : kWidths) {
          text_line(x0, x1, y, sw, kInk, &page_.dark_on_white);
          y += glyph_height(sw) + std::max<uint32_t>(10, 2 * sw);
        }
        break;
      case 1:
      case 2: {
        const bool light = section == 1;
        rect(x0, y, x1, y + box_height(), light ? kLightBox : kDarkFill, nullptr);
        Truth* truth = light ? &page_.dark_on_light : &page_.light_on_dark;
        const Lab ink = light ? kBoxInk : kLightInk;
        text_line(x0 + 20, x1 - 20, y + 20, 2, ink, truth);
        text_line(x0 + 20, x1 - 20, y + 30 + glyph_height(2), 6, ink, truth);
        break;
      }
      default:
        photo(x0, y);
        text_line(x0 + 20, x0 + kPhoto - 20, y + 20, 3, kPhotoInk, nullptr);
        text_line(x0 + 20, x0 + kPhoto - 20, y + 80, 4, kPhotoDarkInk, nullptr);
        text_line(x0 + 20, x0 + kPhoto - 20, y + 150, 6, kPhotoInk, nullptr);
        text_line(x0 + 20, x0 + kPhoto - 20, y + 230, 6, kPhotoDarkInk, nullptr);
        rules(x0 + kPhoto + 60, x1, y);
        break;
    }
  }

  // Value noise over 8-pixel cells: L in 25 .. 75, a and b over the whole
  // byte, bilinear between the cell corners.
  void photo(uint32_t x0, uint32_t y0) {
    constexpr uint32_t kCell = 8, kCells = kPhoto / kCell + 2;
    std::vector<Lab> grid(kCells * kCells);
    for (Lab& g : grid) {
      g = Lab{static_cast<uint8_t>(25 + rng_() % 51), static_cast<uint8_t>(rng_() % 256),
              static_cast<uint8_t>(rng_() % 256)};
    }
    for (uint32_t y = 0; y < kPhoto; ++y) {
      for (uint32_t x = 0; x < kPhoto; ++x) {
        const uint32_t cx = x / kCell, cy = y / kCell, fx = x % kCell, fy = y % kCell;
        const auto mix = [&](uint8_t Lab::*field) {
          const uint32_t a = grid[cy * kCells + cx].*field, b = grid[cy * kCells + cx + 1].*field;
          const uint32_t c = grid[(cy + 1) * kCells + cx].*field,
                         d = grid[(cy + 1) * kCells + cx + 1].*field;
          const uint32_t top = a * (kCell - fx) + b * fx, low = c * (kCell - fx) + d * fx;
          return static_cast<uint8_t>((top * (kCell - fy) + low * fy) / (kCell * kCell));
        };
        pixel(x0 + x, y0 + y, Lab{mix(&Lab::l), mix(&Lab::a), mix(&Lab::b)}, &page_.photo);
      }
    }
  }

  // Horizontal and vertical rules of 1 and 2 pixels.
  void rules(uint32_t x0, uint32_t x1, uint32_t y) {
    if (x1 < x0 + 100) return;
    rect(x0, y + 60, x1, y + 61, kInk, &page_.rules);
    rect(x0, y + 160, x1, y + 162, kInk, &page_.rules);
    rect(x0 + 40, y + 200, x0 + 41, y + kPhoto, kInk, &page_.rules);
    rect(x0 + 90, y + 200, x0 + 92, y + kPhoto, kInk, &page_.rules);
  }

  std::mt19937 rng_;
  SyntheticPage page_;
};

inline SyntheticPage synthetic_page(uint32_t width, uint32_t height, uint32_t seed) {
  return PageMaker(width, height, seed).make();
}

inline RstTestSource* lab_source(const Image& lab) {
  return rst_layer_testing::source(lab, RstColorType::lab());
}

}  // namespace rst_korib_testing
