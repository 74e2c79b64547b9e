/*
 * Checks the table expansion on hand-written cases and against a plain bit-by-bit reading of
 * random input, including lines that end inside a byte.
 */
#include "raster/color/BitExpandTable.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

TEST(BitExpandTable, ExpandsBitsMostSignificantFirst) {
  struct Case {
    std::vector<std::uint8_t> in;
    std::uint32_t bits;
    std::uint8_t zero, one;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {{0xB0}, 4, 0, 255, {255, 0, 255, 255}},
      {{0xB0}, 4, 0, 1, {1, 0, 1, 1}},
      {{0x81, 0x80}, 9, 7, 9, {9, 7, 7, 7, 7, 7, 7, 9, 9}},
      {{0x00}, 0, 0, 255, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    BitExpandTable t;
    t.assign(c.zero, c.one);
    // One extra byte holding 0xEE follows the line; copying a whole entry for a partial last byte
    // would overwrite it.
    std::vector<std::uint8_t> out(c.bits + 1, 0xEE);
    t.expand(c.in.data(), out.data(), c.bits);
    EXPECT_EQ(0xEE, out.back()) << "wrote past the line";
    out.pop_back();
    EXPECT_EQ(c.want, out);
  }
}

TEST(BitExpandTable, MatchesBitByBitExpansionAtEveryWidth) {
  std::mt19937 rng(7);
  BitExpandTable t;
  t.assign(3, 200);
  // Widths 1 to 70 pair each remainder modulo 8 with zero and more full bytes before it.
  for (std::uint32_t bits = 1; bits <= 70; ++bits) {
    SCOPED_TRACE(bits);
    std::vector<std::uint8_t> in((bits + 7) / 8);
    for (auto& b : in) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> out(bits);
    t.expand(in.data(), out.data(), bits);
    for (std::uint32_t i = 0; i < bits; ++i) {
      EXPECT_EQ((in[i / 8] >> (7 - i % 8)) & 1 ? 200 : 3, out[i]);
    }
  }
}

}  // namespace
