#include "raster/color/CtSelectChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(CtSelectChannel, KeepsARunOfChannels8Bit) {
  const std::uint8_t in[] = {1, 2, 3, 4, 5, 6};
  struct Case {
    std::uint32_t first, count;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {1, 2, {2, 3, 5, 6}},
      {0, 1, {1, 4}},
      {2, 1, {3, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first * 10 + c.count);
    CtSelectChannel<UIntNBit<8>> t(3, c.count, c.first);
    ASSERT_TRUE(t.valid());
    EXPECT_EQ(8, t.bits_per_sample());
    EXPECT_EQ(3, t.in_channels());
    EXPECT_EQ(static_cast<int>(c.count), t.channels());
    std::vector<std::uint8_t> out(c.want.size());
    t.transform(in, out.data(), 2);
    EXPECT_EQ(c.want, out);
  }
}

TEST(CtSelectChannel, SixteenBitWords) {
  const std::uint16_t in[] = {100, 200, 300, 400, 500, 600, 700, 800};
  CtSelectChannel<UIntNBit<16>> t(4, 2, 2);
  std::uint16_t out[4];
  t.transform(in, out, 2);
  const std::uint16_t want[] = {300, 400, 700, 800};
  EXPECT_EQ(0, std::memcmp(out, want, sizeof want));
}

TEST(CtSelectChannel, OneBitTakesEveryThirdBitFromBitTwo) {
  // 8 pixels of 3 channels: 24 bits; channel 2 is bits 2, 5, 8, ... 23.
  const std::uint8_t in[] = {0x24, 0x92, 0x49};   // 001001001001001001001001: every channel 2 set
  const std::uint8_t in2[] = {0xDB, 0x6D, 0xB6};  // the complement: channel 2 clear
  CtSelectChannel<UIntNBit<1>> t(3, 1, 2);
  std::uint8_t out = 0;
  t.transform(in, &out, 8);
  EXPECT_EQ(0xFF, out);
  t.transform(in2, &out, 8);
  EXPECT_EQ(0x00, out);
}

TEST(CtSelectChannel, OneBitWritesOnlyTheBitsItProduces) {
  const std::uint8_t in[] = {0xFF};
  CtSelectChannel<UIntNBit<1>> t(2, 1, 0);
  std::uint8_t out = 0x00;
  t.transform(in, &out, 3);  // 3 bits written
  EXPECT_EQ(0xE0, out);
}

TEST(CtSelectChannel, FixedPointSamplesMoveAsSignedWords) {
  CtSelectChannel<FixedReal<long int, 12>> t(4, 1, 2);
  EXPECT_EQ(32, t.bits_per_sample());
  EXPECT_EQ(2, t.sample_format());
  EXPECT_EQ(2, t.in_sample_format());
  const std::int32_t in[] = {1, 2, -4096, 4, 5, 6, 0x7FFFFFFF, 8};
  std::int32_t out[2];
  t.transform(in, out, 2);
  EXPECT_EQ(-4096, out[0]);
  EXPECT_EQ(0x7FFFFFFF, out[1]);
  CtSelectChannel<FixedReal<long int, 12>> run(3, 2, 0);
  std::int32_t two[2];
  run.transform(in, two, 1);
  EXPECT_EQ(1, two[0]);
  EXPECT_EQ(2, two[1]);
  EXPECT_EQ(2, t.inverse().status);
  EXPECT_EQ(nullptr, t.inverse().transformer);
  std::unique_ptr<ColorTransformer> copy = t.clone();
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(4, copy->in_channels());
  EXPECT_EQ(1, copy->channels());
}

TEST(CtSelectChannel, ValidOnlyForARunInsideThePixel) {
  EXPECT_TRUE((CtSelectChannel<UIntNBit<8>>(3, 3, 0).valid()));
  EXPECT_FALSE((CtSelectChannel<UIntNBit<8>>(3, 3, 1).valid()));
  EXPECT_FALSE((CtSelectChannel<UIntNBit<8>>(3, 0, 0).valid()));
  EXPECT_FALSE((CtSelectChannel<UIntNBit<8>>(3, 1, 0xFFFFFFFFu).valid()));
}

TEST(CtSelectChannel, CloneKeepsParametersAndHasNoInverse) {
  CtSelectChannel<UIntNBit<8>> t(4, 2, 1);
  auto c = t.clone();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(4, c->in_channels());
  EXPECT_EQ(2, c->channels());
  const std::uint8_t in[] = {1, 2, 3, 4};
  std::uint8_t out[2];
  c->transform(in, out, 1);
  EXPECT_EQ(2, out[0]);
  EXPECT_EQ(3, out[1]);
  auto inv = t.inverse();
  EXPECT_EQ(nullptr, inv.transformer);
  EXPECT_EQ(2, inv.status);
}

}  // namespace
