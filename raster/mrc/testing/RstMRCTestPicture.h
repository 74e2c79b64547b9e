// A plain painter for the canvas tests: pictures held one byte per sample
// (one-bit pictures as 0 and 1, 1 = black), filled, pasted and pasted
// through a mask by obvious loops, to compare with what the painting
// pipeline delivers.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestPnm.h"

struct RstTestPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samples = 1;
  std::vector<uint8_t> v;

  static RstTestPicture filled(uint32_t width, uint32_t height, std::vector<uint8_t> pixel) {
    RstTestPicture p{width, height, static_cast<uint32_t>(pixel.size()), {}};
    for (uint32_t i = 0; i < width * height; ++i) p.v.insert(p.v.end(), pixel.begin(), pixel.end());
    return p;
  }
  // Samples of a function of (x, y, channel).
  template <class F>
  static RstTestPicture made(uint32_t width, uint32_t height, uint32_t samples, F f) {
    RstTestPicture p{width, height, samples, {}};
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        for (uint32_t c = 0; c < samples; ++c) p.v.push_back(static_cast<uint8_t>(f(x, y, c)));
    return p;
  }
  static RstTestPicture from_pnm(const RstTestPnm& pnm) {
    return made(pnm.width, pnm.height, pnm.depth, [&](uint32_t x, uint32_t y, uint32_t c) {
      return pnm.sample(x * pnm.depth + c, y);
    });
  }
  // Every line of a raw node; a one-bit node as 1 = black.
  static std::optional<RstTestPicture> from_node(RstRead* node) {
    std::optional<RstTestPnm> pnm = RstTestPnm::from_node(node);
    if (!pnm) return std::nullopt;
    return from_pnm(*pnm);
  }

  uint8_t& at(uint32_t x, uint32_t y, uint32_t c = 0) { return v[(y * width + x) * samples + c]; }
  uint8_t at(uint32_t x, uint32_t y, uint32_t c = 0) const {
    return v[(y * width + x) * samples + c];
  }
  // `other` over this picture at (x, y); a `mask` of other's size lets only
  // its set pixels through.
  void paste(const RstTestPicture& other, uint32_t x0, uint32_t y0,
             const RstTestPicture* mask = nullptr) {
    for (uint32_t y = 0; y < other.height && y0 + y < height; ++y)
      for (uint32_t x = 0; x < other.width && x0 + x < width; ++x) {
        if (mask && !mask->at(x, y)) continue;
        for (uint32_t c = 0; c < samples; ++c) at(x0 + x, y0 + y, c) = other.at(x, y, c);
      }
  }
  // Rows of a one-bit picture packed most significant bit first, 1 = set.
  std::vector<uint8_t> packed_bits(uint32_t stride = 0) const {
    const uint32_t row = stride ? stride : (width + 7) / 8;
    std::vector<uint8_t> out(size_t{row} * height, 0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t x = 0; x < width; ++x)
        if (at(x, y)) out[y * row + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    return out;
  }
  // Rows of bytes, each `stride` bytes apart (0: no padding).
  std::vector<uint8_t> bytes(uint32_t stride = 0) const {
    const uint32_t row = stride ? stride : width * samples;
    std::vector<uint8_t> out(size_t{row} * height, 0);
    for (uint32_t y = 0; y < height; ++y)
      for (uint32_t i = 0; i < width * samples; ++i) out[y * row + i] = v[y * width * samples + i];
    return out;
  }
  bool operator==(const RstTestPicture&) const = default;
};

// Size and samples, row by row, for test failure messages.
inline void PrintTo(const RstTestPicture& p, std::ostream* os) {
  *os << p.width << " x " << p.height << " x " << p.samples;
  for (uint32_t y = 0; y < p.height; ++y) {
    *os << "\n ";
    for (uint32_t i = 0; i < p.width * p.samples; ++i)
      *os << ' ' << int{p.v[y * p.width * p.samples + i]};
  }
}
