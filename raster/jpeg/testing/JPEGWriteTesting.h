// Test kit of the JPEG writing nodes and the TIFF writer's JPEG pages: test
// sources over packed samples, the bytes a memory storage holds, crops of the
// photo-like A4 page and JFIF's RGB to YCbCr conversion as a reference.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/jpeg/codec/testing/JPEGTestPages.h"

namespace jpeg_write_testing {

using Bytes = std::vector<uint8_t>;
using Lines = std::vector<std::vector<uint8_t>>;

// Packed 8-bit samples cut into lines of `width` x `channels` bytes.
inline Lines lines_of(const Bytes& pixels, uint32_t width, uint32_t height, uint32_t channels) {
  Lines lines(height);
  const size_t row = size_t{width} * channels;
  for (uint32_t y = 0; y < height; ++y) {
    lines[y].assign(pixels.begin() + static_cast<ptrdiff_t>(y * row),
                    pixels.begin() + static_cast<ptrdiff_t>((y + 1) * row));
  }
  return lines;
}

// A test source of an 8-bit header delivering `pixels`.
inline RstRead* source(const RstHeader& h, const Bytes& pixels, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = h;
  config.lines = lines_of(pixels, h.width, h.height, h.samples_per_pixel);
  config.log = log;
  return RstTestSource::create(std::move(config));
}

inline Bytes bytes_of(OutputStorage& out) {
  Bytes b(static_cast<size_t>(out.size()));
  auto in = out.to_input();
  if (in && !b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// A part of the photo-like A4 page at (x, y): RGB samples, or for one
// channel their luminance.
inline Bytes page_crop(uint32_t x, uint32_t y, uint32_t width, uint32_t height,
                       uint32_t channels = 3) {
  bench_pages::RgbPage part = jpeg_test_page_window(x, y, width, height);
  if (channels == 3) return std::move(part.pixels);
  Bytes out;
  out.reserve(size_t{width} * height);
  for (size_t i = 0; i + 2 < part.pixels.size(); i += 3) {
    const uint8_t* p = &part.pixels[i];
    out.push_back(static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000));
  }
  return out;
}

// JFIF's conversion of RGB samples to YCbCr in floating point, rounded.
inline Bytes rgb_to_ycc(const Bytes& rgb) { return jpeg_test_rgb_to_ycc(rgb); }

}  // namespace jpeg_write_testing
