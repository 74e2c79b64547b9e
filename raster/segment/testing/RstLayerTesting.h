// Test kit of the colour-layer stages: 8-bit images of 1 or 3 samples held
// whole, sources of them under a chosen colour type, widened masks (0 / 255)
// of a bitmap, and the whole image a node delivers.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace rst_layer_testing {

using rst_label_testing::Bitmap;

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t samples = 0;
  std::vector<uint8_t> bytes;  // rows of width x samples bytes

  static Image blank(uint32_t width, uint32_t height, uint32_t samples, uint8_t value = 0) {
    return {width, height, samples,
            std::vector<uint8_t>(uint64_t{width} * height * samples, value)};
  }
  // Every sample drawn from [low, high] by a seeded generator.
  static Image random(uint32_t width, uint32_t height, uint32_t samples, uint32_t seed, int low = 0,
                      int high = 255) {
    Image image = blank(width, height, samples);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> value(low, high);
    for (uint8_t& b : image.bytes) b = static_cast<uint8_t>(value(rng));
    return image;
  }
  uint8_t* at(uint32_t x, uint32_t y) { return bytes.data() + (uint64_t{y} * width + x) * samples; }
  const uint8_t* at(uint32_t x, uint32_t y) const {
    return bytes.data() + (uint64_t{y} * width + x) * samples;
  }
  std::vector<uint8_t> pixel(uint32_t x, uint32_t y) const {
    return std::vector<uint8_t>(at(x, y), at(x, y) + samples);
  }
  std::vector<uint8_t> row(uint32_t y) const {
    return std::vector<uint8_t>(at(0, y), at(0, y) + uint64_t{width} * samples);
  }
};

inline RstTestSource* source(const Image& image, const RstColorType* type) {
  RstTestSource::Config config;
  config.header = RstHeader(image.width, image.height, 8, image.samples, RstEncodeType::kRaw, type);
  for (uint32_t y = 0; y < image.height; ++y) config.lines.push_back(image.row(y));
  return RstTestSource::create(std::move(config));
}

// The bitmap widened: 255 for set pixels, 0 for clear ones.
inline Image widened(const Bitmap& b) {
  Image image = Image::blank(b.width, b.height, 1);
  for (uint32_t y = 0; y < b.height; ++y) {
    for (uint32_t x = 0; x < b.width; ++x) *image.at(x, y) = b.pixels[y][x] ? 255 : 0;
  }
  return image;
}

inline RstTestSource* widened_source(const Bitmap& b) {
  return source(widened(b), RstColorType::gray());
}

// Every line of `node` as one image; the end (a read of 0 bytes) or a line of
// another size ends it.
inline Image read_image(RstRead* node) {
  const RstHeader h(*node);
  Image image{h.width, 0, h.samples_per_pixel, {}};
  const uint64_t bytes = uint64_t{h.width} * h.samples_per_pixel;
  std::vector<uint8_t> line(bytes + 8);
  for (unsigned n; (n = node->read(line.data())) != 0 && n == bytes;) {
    image.bytes.insert(image.bytes.end(), line.begin(), line.begin() + bytes);
    ++image.height;
  }
  return image;
}

}  // namespace rst_layer_testing
