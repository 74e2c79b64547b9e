/*
 * Checks the undoing of horizontal differencing in place, on short lines worked out by hand and,
 * for single bits, against a plain running XOR.
 */
#include "raster/codec/RstHorizontalUndiff.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(RstHorizontalUndiff, OneBitIsARunningXor) {
  struct Case {
    Bytes in, out;
  };
  // 0x41 is 01000001: the output turns on at the first set bit and off at the last, giving
  // 01111110 = 0x7E, with nothing carried into the next byte.
  for (const Case& c :
       {Case{{0x80, 0x00}, {0xFF, 0xFF}}, Case{{0x80, 0x80}, {0xFF, 0x00}},
        Case{{0x00, 0x01}, {0x00, 0x01}}, Case{{0x41, 0x00}, {0x7E, 0x00}}, Case{{0xFF}, {0xAA}}}) {
    Bytes line = c.in;
    RstHorizontalUndiff::undo_1x1(line.data(), line.size());
    EXPECT_EQ(line, c.out);
  }
}

TEST(RstHorizontalUndiff, OneBitMatchesTheBitByBitDefinition) {
  Bytes line(37);
  for (size_t i = 0; i < line.size(); ++i) line[i] = static_cast<unsigned char>(i * 73 + 11);
  Bytes expected(line.size());
  int acc = 0;
  for (size_t bit = 0; bit < line.size() * 8; ++bit) {
    // The parity is kept across byte borders, so a carry lost between bytes would show.
    acc ^= (line[bit / 8] >> (7 - bit % 8)) & 1;
    expected[bit / 8] |= static_cast<unsigned char>(acc << (7 - bit % 8));
  }
  RstHorizontalUndiff::undo_1x1(line.data(), line.size());
  EXPECT_EQ(line, expected);
}

TEST(RstHorizontalUndiff, EightBitAddsTheLeftSampleOfTheSameChannel) {
  Bytes rgb = {0x10, 0x20, 0x30, 0x01, 0x02, 0x03};
  RstHorizontalUndiff::undo_8xN<3>(rgb.data(), 2);
  EXPECT_EQ(rgb, (Bytes{0x10, 0x20, 0x30, 0x11, 0x22, 0x33}));

  // 0xFF + 0x01 wraps to 0, and the next sample adds to that restored 0, not to the stored 0x01.
  Bytes gray = {0xFF, 0x01, 0x02};
  RstHorizontalUndiff::undo_8xN<1>(gray.data(), 3);
  EXPECT_EQ(gray, (Bytes{0xFF, 0x00, 0x02}));

  // In the last pixel 0xFF acts as -1: 2 + 0xFF is 1 modulo 256.
  Bytes cmyk = {1, 2, 3, 4, 1, 1, 1, 1, 0xFF, 0, 0, 0};
  RstHorizontalUndiff::undo_8xN<4>(cmyk.data(), 3);
  EXPECT_EQ(cmyk, (Bytes{1, 2, 3, 4, 2, 3, 4, 5, 1, 3, 4, 5}));

  Bytes single = {7, 9};
  RstHorizontalUndiff::undo_8xN<1>(single.data(), 1);
  EXPECT_EQ(single, (Bytes{7, 9}));  // one pixel: nothing to add, and nothing past it touched
}

}  // namespace
