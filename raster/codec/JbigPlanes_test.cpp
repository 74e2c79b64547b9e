/*
 * Checks split bit by bit against a direct reading of the plane definition, then checks that merge
 * restores the line. The layouts cover both the 8-bit path and the general one, and the widths
 * fall on and off byte boundaries. A fixed seed gives the same lines on each run.
 */
#include "raster/codec/JbigPlanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using jbig_planes::Layout;

uint32_t bit_at(const std::vector<uint8_t>& v, uint64_t pos) {
  return (v[pos / 8] >> (7 - pos % 8)) & 1u;
}

// The plane bit of (x, channel, bit l) by the definition: the sample bit,
// XOR the next more significant one under Gray coding.
uint32_t plane_bit(const std::vector<uint8_t>& line, const Layout& l, uint32_t x, uint32_t ch,
                   uint32_t b) {
  // Samples lie without gaps: with 3 channels of 2 bits, channel 2 of pixel 1 starts at bit (3 +
  // 2) x 2 = 10.
  const uint64_t at = (uint64_t{x} * l.channels + ch) * l.bits;
  const uint32_t v = bit_at(line, at + b);
  return l.gray && b > 0 ? v ^ bit_at(line, at + b - 1) : v;
}

TEST(JbigPlanes, SplitFollowsThePlaneOrderAndGrayCodingAndMergeInvertsIt) {
  const Layout layouts[] = {{3, 1, false}, {4, 1, false}, {1, 8, false}, {1, 8, true},
                            {3, 8, true},  {1, 4, true},  {3, 2, true}};
  const uint32_t widths[] = {1, 7, 8, 9, 17, 64, 203};
  std::mt19937 rng(7);
  for (const Layout& l : layouts) {
    for (uint32_t w : widths) {
      SCOPED_TRACE(testing::Message() << "channels " << l.channels << " bits " << l.bits << " gray "
                                      << l.gray << " width " << w);
      const uint64_t line_bits = uint64_t{w} * l.channels * l.bits;
      std::vector<uint8_t> line((line_bits + 7) / 8);
      for (auto& b : line) b = static_cast<uint8_t>(rng());
      // Clears the tail bits that hold no pixel, so the final comparison is exact. 7 pixels of 3
      // bits make 21 bits; 21 % 8 is 5 and the mask is 0xF8.
      if (line_bits % 8) line.back() &= static_cast<uint8_t>(0xFF00 >> (line_bits % 8));
      const uint32_t planes = l.channels * l.bits;
      const uint32_t row_bytes = (w + 7) / 8;
      // The non-zero fill exposes row bits that split leaves unwritten.
      std::vector<std::vector<uint8_t>> rows(planes, std::vector<uint8_t>(row_bytes, 0xA5));
      std::vector<uint8_t*> row_ptrs;
      for (auto& r : rows) row_ptrs.push_back(r.data());
      jbig_planes::split(line.data(), w, l, row_ptrs.data());
      for (uint32_t x = 0; x < w; ++x) {
        for (uint32_t ch = 0; ch < l.channels; ++ch) {
          for (uint32_t b = 0; b < l.bits; ++b) {
            ASSERT_EQ(bit_at(rows[ch * l.bits + b], x), plane_bit(line, l, x, ch, b))
                << "x " << x << " channel " << ch << " bit " << b;
          }
        }
      }
      for (const auto& r : rows) {
        for (uint32_t x = w; x < row_bytes * 8; ++x) ASSERT_EQ(bit_at(r, x), 0u);
      }
      std::vector<const uint8_t*> in_ptrs(row_ptrs.begin(), row_ptrs.end());
      std::vector<uint8_t> back(line.size(), 0x5A);
      jbig_planes::merge(in_ptrs.data(), w, l, back.data());
      // Masked like the input, so the comparison covers pixel bits alone.
      if (line_bits % 8) back.back() &= static_cast<uint8_t>(0xFF00 >> (line_bits % 8));
      EXPECT_EQ(back, line);
    }
  }
}

}  // namespace
