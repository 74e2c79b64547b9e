// Test kit of the TIFF-FX MRC page reader: MRC pages built by hand, a mask
// in uncompressed strips with layer IFDs of any stored form behind it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/tiff/testing/TiffTestFile.h"

namespace rst_mrc_hand_page {

// A hand-built MRC page, little-endian: a mask of `width` x `height` at 100
// dpi, uncompressed, WhiteIsZero, in strips of `rows` rows; the layer IFDs
// follow the mask's IFD.
constexpr uint16_t kShort = 3, kLong = 4, kRational = 5;

struct HandPage {
  TiffTestFile file;
  uint32_t width, height, rows;
  size_t mask_ifd = 0;

  HandPage(uint32_t w, uint32_t h, uint32_t r, const std::vector<uint8_t>& mask_bits)
      : width(w), height(h), rows(r) {
    const uint32_t line = (w + 7) / 8;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t y = 0; y < h; y += r) {
      const uint32_t n = std::min(r, h - y);
      offsets.push_back(file.add_data(std::vector<uint8_t>(
          mask_bits.begin() + size_t{y} * line, mask_bits.begin() + size_t{y + n} * line)));
      counts.push_back(n * line);
    }
    mask_ifd = file.add_ifd({{254, kLong, {0x10}},
                             {256, kLong, {w}},
                             {257, kLong, {h}},
                             {258, kShort, {1}},
                             {259, kShort, {1}},
                             {262, kShort, {0}},
                             {273, kLong, offsets},
                             {277, kShort, {1}},
                             {278, kLong, {r}},
                             {279, kLong, counts},
                             {282, kRational, {100, 1}},
                             {283, kRational, {100, 1}},
                             {296, kShort, {2}},
                             {330, kLong, {}},
                             {34732, kLong, {2, 1}}});
  }

  // A layer IFD of `kind` at (x, y) mask pixels, `lw` x `lh` at `dpi`, of
  // one Lab colour stored uncompressed (`colour` empty: no strips).
  size_t add_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh, uint32_t dpi,
                   const std::vector<uint8_t>& colour, uint32_t strip_offset) {
    std::vector<TiffTestEntry> e = {
        {254, kLong, {0x10}},       {256, kLong, {lw}},         {257, kLong, {lh}},
        {258, kShort, {8, 8, 8}},   {259, kShort, {1}},         {262, kShort, {10}},
        {277, kShort, {3}},         {278, kLong, {lh}},         {282, kRational, {dpi, 1}},
        {283, kRational, {dpi, 1}}, {286, kRational, {x, 100}}, {287, kRational, {y, 100}},
        {296, kShort, {2}},         {34732, kLong, {kind, 1}}};
    if (!colour.empty()) {
      e.push_back({273, kLong, {strip_offset}});
      e.push_back({279, kLong, {lw * lh * 3}});
    } else {
      e.push_back({273, kLong, {0}});
      e.push_back({279, kLong, {0}});
    }
    std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    return file.add_ifd(e);
  }
  // A layer IFD of `kind` at (x, y) mask pixels at `dpi`, uncompressed in
  // one strip: `bits` per sample, `photometric`, `data` as stored, with
  // `more` entries (a colour map, Indexed).
  size_t add_stored_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh,
                          uint32_t dpi, uint32_t photometric, std::vector<uint32_t> bits,
                          const std::vector<uint8_t>& data, std::vector<TiffTestEntry> more) {
    const auto samples = static_cast<uint32_t>(bits.size());
    std::vector<TiffTestEntry> e = {{254, kLong, {0x10}},
                                    {256, kLong, {lw}},
                                    {257, kLong, {lh}},
                                    {258, kShort, std::move(bits)},
                                    {259, kShort, {1}},
                                    {262, kShort, {photometric}},
                                    {273, kLong, {file.add_data(data)}},
                                    {277, kShort, {samples}},
                                    {278, kLong, {lh}},
                                    {279, kLong, {static_cast<uint32_t>(data.size())}},
                                    {282, kRational, {dpi, 1}},
                                    {283, kRational, {dpi, 1}},
                                    {286, kRational, {x, 100}},
                                    {287, kRational, {y, 100}},
                                    {296, kShort, {2}},
                                    {34732, kLong, {kind, 1}}};
    e.insert(e.end(), more.begin(), more.end());
    std::sort(e.begin(), e.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
    return file.add_ifd(e);
  }
  // A layer of one colour stored uncompressed.
  size_t add_solid_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw, uint32_t lh,
                         uint32_t dpi, const std::vector<uint8_t>& colour);
  void set_sub_ifds(const std::vector<size_t>& layers) {
    // The list's size moves the IFDs behind the mask's: set it first.
    file.entry(mask_ifd, 330).values.assign(layers.size(), 0);
    std::vector<uint32_t> offsets;
    for (size_t l : layers) offsets.push_back(file.ifd_offset(l));
    file.entry(mask_ifd, 330).values = offsets;
  }
};

inline std::vector<uint8_t> solid(uint32_t w, uint32_t h, std::vector<uint8_t> lab) {
  std::vector<uint8_t> out;
  for (uint32_t i = 0; i < w * h; ++i) out.insert(out.end(), lab.begin(), lab.end());
  return out;
}

inline size_t HandPage::add_solid_layer(uint32_t kind, uint32_t x, uint32_t y, uint32_t lw,
                                        uint32_t lh, uint32_t dpi,
                                        const std::vector<uint8_t>& colour) {
  return add_layer(kind, x, y, lw, lh, dpi, colour, file.add_data(solid(lw, lh, colour)));
}

// The mask of a hand page: a black (1) square from (4, 4) to (11, 11).
inline std::vector<uint8_t> square_mask(uint32_t w, uint32_t h) {
  const uint32_t line = (w + 7) / 8;
  std::vector<uint8_t> bits(size_t{line} * h);
  for (uint32_t y = 4; y < 12 && y < h; ++y) {
    for (uint32_t x = 4; x < 12 && x < w; ++x) bits[y * line + x / 8] |= 0x80 >> (x % 8);
  }
  return bits;
}

inline bool in_square(uint32_t x, uint32_t y) { return x >= 4 && x < 12 && y >= 4 && y < 12; }

}  // namespace rst_mrc_hand_page
