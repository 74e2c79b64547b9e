// Engine of the constant-colour sources: one line of a single colour, built once.
//
// The colour is one pixel value: `samples` values, one byte each for depths of
// 1, 2, 4 and 8 bits and one 16-bit word each (memory order) for 16 bits. At 1
// bit any non-zero value is 1; at 2 and 4 bits a value above the depth's maximum
// is refused. Packed depths repeat the pixel's bits through the whole last byte,
// so a 1-bit line of colour 1 is all 0xFF bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class ConstantColorLine {
 public:
  // Largest line built, in bytes.
  static constexpr std::uint64_t kMaxLineBytes = std::uint64_t{1} << 28;

  // Bytes of the colour value read for a depth and sample count (0 for a depth
  // that is not supported).
  static std::size_t colour_bytes(std::uint32_t bits, std::uint32_t samples);
  // (width x samples x bits + 7) / 8 in 64 bits.
  static std::uint64_t line_bytes(std::uint32_t width, std::uint32_t bits, std::uint32_t samples);
  // True when the depth is supported and every value of `colour` fits it.
  static bool accepts(std::uint32_t bits, std::uint32_t samples, const void* colour);

  // Builds the line. False when accepts() is false, the line is larger than
  // kMaxLineBytes, or memory runs out.
  bool assign(std::uint32_t width, std::uint32_t bits, std::uint32_t samples, const void* colour);

  const std::uint8_t* data() const { return line_.get(); }
  std::uint32_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> line_;
  std::uint32_t size_ = 0;
};
