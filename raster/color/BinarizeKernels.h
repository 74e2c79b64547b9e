// Line kernels of the fixed-threshold stages and the pixel inversion.
#pragma once

#include <cstddef>
#include <cstdint>

class BinarizeKernels {
 public:
  // Packs 8 pixels per output byte, most significant bit first; a bit is 1
  // exactly when its pixel is above `threshold`. `in` must hold 8 x out_bytes
  // pixels (callers pad the line with zeros, which never give a set bit).
  static void threshold(const std::uint8_t* in, std::uint8_t* out, std::size_t out_bytes,
                        std::uint8_t threshold);

  // A 256-entry table: `high` for values above `threshold`, else `low`.
  static void two_tone_table(std::uint8_t threshold, std::uint8_t low, std::uint8_t high,
                             std::uint8_t table[256]);
  // Replaces each byte in place through the table.
  static void map_bytes(std::uint8_t* line, std::size_t bytes, const std::uint8_t table[256]);

  // Replaces each byte in place by its complement.
  static void invert(std::uint8_t* line, std::size_t bytes);
};
