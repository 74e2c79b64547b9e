// One JPEG quantisation table: the 64 values of a DQT table, stored there in
// zigzag order (ITU-T T.81 Figure A.6), placed in natural order and widened
// to 32 bits.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "raster/codec/RstBlock.h"

// kZigzag[i] is the natural (row-major) position of the i-th value in zigzag
// order.
inline constexpr std::array<uint8_t, 64> kZigzag = [] {
  std::array<uint8_t, 64> z{};
  int row = 0, col = 0;
  for (int i = 0; i < 64; ++i) {
    z[i] = static_cast<uint8_t>(row * 8 + col);
    if ((row + col) % 2 == 0) {  // moving up and right
      if (col == 7) {
        ++row;
      } else if (row == 0) {
        ++col;
      } else {
        --row;
        ++col;
      }
    } else {  // moving down and left
      if (row == 7) {
        ++col;
      } else if (col == 0) {
        ++row;
      } else {
        ++row;
        --col;
      }
    }
  }
  return z;
}();

class RstJPEGQTable : public RstBlock<unsigned int, 8> {
 public:
  // From 8-bit or 16-bit values in zigzag order; values past the 64th are
  // ignored and missing ones stay 0.
  explicit RstJPEGQTable(const std::vector<uint8_t>& zigzag);
  explicit RstJPEGQTable(const std::vector<uint16_t>& zigzag);
  ~RstJPEGQTable() override;
};
