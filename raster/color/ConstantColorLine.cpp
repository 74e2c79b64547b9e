/*
 * Builds one line of a repeated pixel: assign() validates the colour through accepts(), sizes the
 * line, then fills it by whole pixels for depths of 8 and 16 bits or bit by bit below that. A
 * refused assign() leaves size() at 0 and no data, as the old line is dropped first.
 */
#include "raster/color/ConstantColorLine.h"

#include <cstring>
#include <new>

std::size_t ConstantColorLine::colour_bytes(std::uint32_t bits, std::uint32_t samples) {
  switch (bits) {
    case 1:
    case 2:
    case 4:
    case 8:
      return samples;
    case 16:
      return std::size_t{2} * samples;
    default:
      return 0;
  }
}

std::uint64_t ConstantColorLine::line_bytes(std::uint32_t width, std::uint32_t bits,
                                            std::uint32_t samples) {
  // Widening the first factor makes the whole product 64 bits wide.
  return (std::uint64_t{width} * samples * bits + 7) / 8;
}

bool ConstantColorLine::accepts(std::uint32_t bits, std::uint32_t samples, const void* colour) {
  if (colour == nullptr || samples == 0 || colour_bytes(bits, samples) == 0) return false;
  // Other depths need no check: at 1 bit any value counts, and 8 and 16 bits use the full range of
  // their storage.
  if (bits == 2 || bits == 4) {
    const auto* c = static_cast<const std::uint8_t*>(colour);
    for (std::uint32_t s = 0; s < samples; ++s) {
      if (c[s] >= (1u << bits)) return false;
    }
  }
  return true;
}

bool ConstantColorLine::assign(std::uint32_t width, std::uint32_t bits, std::uint32_t samples,
                               const void* colour) {
  line_.reset();
  size_ = 0;
  if (!accepts(bits, samples, colour)) return false;
  const std::uint64_t bytes = line_bytes(width, bits, samples);
  if (bytes > kMaxLineBytes) return false;
  // A width of 0 still gets one byte, so data() is not null while size() is 0.
  line_.reset(new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes]);
  if (!line_) return false;
  size_ = static_cast<std::uint32_t>(bytes);
  const auto* c = static_cast<const std::uint8_t*>(colour);
  std::uint8_t* line = line_.get();

  if (bits >= 8) {
    const std::size_t pixel = colour_bytes(bits, samples);
    for (std::uint64_t at = 0; at + pixel <= bytes; at += pixel) std::memcpy(line + at, c, pixel);
    return true;
  }
  // Packed depths: the pixel's bits repeat through every bit of the line.
  const std::uint64_t pixel_bits = std::uint64_t{samples} * bits;
  std::memset(line, 0, bytes);
  // Runs over the pad bits as well. Two 4-bit samples 1 and 14 give 0001 1110, or 0x1E; at bit 4,
  // s is 1 and the top bit of 14 is taken.
  for (std::uint64_t bit = 0; bit < bytes * 8; ++bit) {
    const std::uint64_t in_pixel = bit % pixel_bits;
    const std::uint32_t s = static_cast<std::uint32_t>(in_pixel / bits);
    const std::uint32_t value = bits == 1 ? (c[s] != 0 ? 1u : 0u) : c[s];
    const std::uint32_t b = (value >> (bits - 1 - in_pixel % bits)) & 1u;
    line[bit >> 3] = static_cast<std::uint8_t>(line[bit >> 3] | (b << (7 - (bit & 7))));
  }
  return true;
}
