// Classifies every pixel of an 8-bit Lab page as dark and nearly neutral or
// not and writes one byte per pixel: the inside value when L is below the L
// limit and (a, b) lies within the radius of the neutral point (128, 96) of the
// 8-bit ITU Lab encoding, the outside value otherwise. Distances are in code
// units, compared squared in integers. The output is L* of one sample.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstConvertBits24To8 : public RstProcess {
 public:
  // Null input: -2 "RstConvertBits24To8::create()"; an input that is not
  // 8-bit, 3-sample integer raw lines of a Lab colour type without a colour
  // map: -3.
  static RstRead* create(RstRead* input, std::uint8_t l_limit, int radius, std::uint8_t outside,
                         std::uint8_t inside);

  // The input's header with one sample per pixel, colour type L*.
  void header(RstHeader& header) override;
  // One byte per pixel; 0 at the first input line that is not whole.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return width_; }

 protected:
  RstConvertBits24To8(RstRead* input, std::uint8_t l_limit, int radius, std::uint8_t outside,
                      std::uint8_t inside);
  ~RstConvertBits24To8() override = default;
  bool initiate() override;

 private:
  std::uint8_t l_limit_;
  std::uint32_t radius_squared_;
  std::uint8_t outside_;
  std::uint8_t inside_;
  unsigned in_line_bytes_ = 0;
  std::uint32_t width_;
  std::unique_ptr<std::uint8_t[]> line_;
};
