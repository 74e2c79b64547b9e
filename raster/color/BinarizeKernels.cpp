/*
 * Thresholds, remaps and inverts lines of 8-bit pixels; two_tone_table prepares the table that
 * map_bytes reads, so the comparison runs once per possible value instead of once per pixel.
 */
#include "raster/color/BinarizeKernels.h"

void BinarizeKernels::threshold(const std::uint8_t* in, std::uint8_t* out, std::size_t out_bytes,
                                std::uint8_t threshold) {
  for (std::size_t i = 0; i < out_bytes; ++i) {
    const std::uint8_t* p = in + 8 * i;
    unsigned byte = 0;
    // Pixel k lands in bit 7 - k: at threshold 127, pixels 0, 1, 2, 126, 127, 128, 129, 253 give
    // 0x07, since 127 itself is not above.
    for (int k = 0; k < 8; ++k) byte |= static_cast<unsigned>(p[k] > threshold) << (7 - k);
    out[i] = static_cast<std::uint8_t>(byte);
  }
}

void BinarizeKernels::two_tone_table(std::uint8_t threshold, std::uint8_t low, std::uint8_t high,
                                     std::uint8_t table[256]) {
  for (int v = 0; v < 256; ++v) table[v] = v > threshold ? high : low;
}

void BinarizeKernels::map_bytes(std::uint8_t* line, std::size_t bytes,
                                const std::uint8_t table[256]) {
  for (std::size_t i = 0; i < bytes; ++i) line[i] = table[line[i]];
}

void BinarizeKernels::invert(std::uint8_t* line, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) line[i] = static_cast<std::uint8_t>(~line[i]);
}
