// Engine of the error diffusion from 8-bit grey to 1 bit: Floyd-Steinberg
// weights 7, 3, 5 and 1 (sixteenths), left to right on every line, threshold
// 128, a set pixel taking 255 off its value. Two error rows of width + 2 entries
// carry the error; pixel x uses entry x + 1, the outer entries catch the error
// pushed past the edges.
#pragma once

#include <cstdint>
#include <memory>

class FloydSteinbergDiffuser {
 public:
  // Sizes the error rows for `width` pixels and zeroes them; false when memory
  // runs out.
  bool init(std::uint32_t width);
  // Zeroes both error rows, as before the first line.
  void reset();

  std::uint32_t width() const { return width_; }
  std::uint32_t out_bytes() const { return (width_ + 7) / 8; }

  // Diffuses one line: `in` holds width 8-bit pixels, `out` receives
  // (width + 7) / 8 bytes, most significant bit first, pad bits 0. A set bit
  // means the value with its error was 128 or more.
  void run(const std::uint8_t* in, std::uint8_t* out);

 private:
  std::unique_ptr<std::int32_t[]> rows_;
  std::int32_t* current_ = nullptr;
  std::int32_t* next_ = nullptr;
  std::uint32_t width_ = 0;
};
