// Packed 1-bit lines for tests of the two-input operations: seeded random
// lines, single pixels, and a source node over given lines.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"

using PackedLine = std::vector<uint8_t>;
using PackedLines = std::vector<PackedLine>;

// Random lines of `width` pixels, most significant bit first; with
// `pad_set` the bits past the width are 1, so a stage that lets them
// through shows.
inline PackedLines random_bits(uint32_t width, uint32_t height, uint32_t seed,
                               bool pad_set = false) {
  std::mt19937 rng(seed);
  PackedLines lines(height, PackedLine((width + 7) / 8));
  for (PackedLine& l : lines) {
    for (uint8_t& b : l) b = static_cast<uint8_t>(rng());
    if (pad_set && width % 8) l.back() |= static_cast<uint8_t>(0xFF >> (width % 8));
  }
  return lines;
}

inline int bit(const PackedLine& l, uint32_t x) { return (l[x / 8] >> (7 - x % 8)) & 1; }

inline void set_bit(PackedLine& l, uint32_t x, int v) {
  const uint8_t m = static_cast<uint8_t>(0x80 >> (x % 8));
  l[x / 8] = static_cast<uint8_t>(v ? l[x / 8] | m : l[x / 8] & ~m);
}

// A source of `header` delivering `lines`.
inline RstTestSource* lines_source(const RstHeader& header, PackedLines lines) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = std::move(lines);
  return RstTestSource::create(std::move(config));
}
