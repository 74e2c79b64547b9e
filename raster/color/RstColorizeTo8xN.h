// Expands 1-bit lines to one byte per pixel through a 256-entry table: every
// input byte gives the 8 output bytes of its bits at once, the first byte of
// the one value for a set bit and of the zero value for a clear bit. The
// output has 8 bits, one sample and the node's colour type. An empty value
// takes the black or white of that colour type: for a gray input (0 = black)
// 0 bits are black and 1 bits white, for any other input the other way round.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "raster/color/BitExpandTable.h"
#include "raster/core/RstProcess.h"

class RstColorType;

template <int N>
class RstColorizeTo8xN;

template <>
class RstColorizeTo8xN<1> : public RstProcess {
 public:
  // The input's header with 8 bits, 1 sample, no colour map and the node's
  // colour type.
  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return width_; }

  // 8-bit gray 0 and 255 in `type`.
  static std::vector<std::uint8_t> black_pixel(const RstColorType* type);
  static std::vector<std::uint8_t> white_pixel(const RstColorType* type);
  // True when the create of a colouriser takes the input: raw lines of one
  // 1-bit unsigned sample whose 8-bit form fits a line.
  static bool accepts(const RstHeader& input);

 protected:
  // The input must satisfy accepts(); the creates check it.
  RstColorizeTo8xN(RstRead* input, const RstColorType* color_type,
                   std::vector<std::uint8_t> zero_value, std::vector<std::uint8_t> one_value)
      : RstProcess(input),
        color_type_(color_type),
        zero_value_(std::move(zero_value)),
        one_value_(std::move(one_value)) {}
  ~RstColorizeTo8xN() override = default;
  // Default values (a value of the wrong length: -2), line buffer and table.
  bool initiate() override;

  const RstColorType* color_type() const { return color_type_; }
  // True when the input is gray (0 = black).
  bool input_is_gray();

 private:
  std::uint32_t width_ = 0;
  std::unique_ptr<std::uint8_t[]> line_buffer_;
  unsigned input_line_bytes_ = 0;
  BitExpandTable table_;
  const RstColorType* color_type_;
  std::vector<std::uint8_t> zero_value_;
  std::vector<std::uint8_t> one_value_;
};
