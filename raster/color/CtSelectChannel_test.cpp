/*
 * Checks that selecting adjacent channels copies the right samples and nothing more, for 1-, 8-
 * and 16-bit integers and 32-bit fixed-point words. Small cases have hand-written results; larger
 * ones draw seeded random pixels and compare with a selection written out index by index. A count
 * of one with whole-byte samples takes a branch of its own, while other counts and packed bits go
 * through the reader and writer, and the cases reach both paths.
 */
#include "raster/color/CtSelectChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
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
    // Case lists first before count, but the constructor takes count before first: {1, 2} becomes
    // (3, 2, 1).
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

// Every run of channels of pixels of 1 to 5 channels, 8 and 16 bits, on
// random samples, against the pixel-by-pixel selection; the output beyond
// the selected samples stays untouched.
template <typename T, typename V>
void compare_with_model(std::mt19937& rng) {
  for (std::uint32_t m = 1; m <= 5; ++m) {
    for (std::uint32_t first = 0; first < m; ++first) {
      for (std::uint32_t count = 1; first + count <= m; ++count) {
        SCOPED_TRACE(testing::Message() << m << " channels, " << count << " from " << first);
        const unsigned pixels = 1 + rng() % 40;
        std::vector<V> in(std::size_t{pixels} * m);
        for (V& v : in) v = static_cast<V>(rng());
        // One element more than the result needs. It holds 0x5A before the call and must still
        // hold it afterwards, so a write past the end makes the two vectors differ.
        std::vector<V> want, out(std::size_t{pixels} * count + 1, V{0x5A});
        for (unsigned p = 0; p < pixels; ++p)
          for (std::uint32_t c = 0; c < count; ++c)
            want.push_back(in[std::size_t{p} * m + first + c]);
        want.push_back(V{0x5A});
        CtSelectChannel<T> t(m, count, first);
        ASSERT_TRUE(t.valid());
        t.transform(in.data(), out.data(), pixels);
        EXPECT_EQ(want, out);
      }
    }
  }
}

TEST(CtSelectChannel, MatchesThePixelByPixelSelection) {
  std::mt19937 rng(3508);
  compare_with_model<UIntNBit<8>, std::uint8_t>(rng);
  compare_with_model<UIntNBit<16>, std::uint16_t>(rng);
}

// One 8-bit channel over runs long enough for the vectorised kernel (every
// stride it has, and one it has not), lengths that end inside a vector, and
// in place, where the runs overlap and the plain loop runs.
TEST(CtSelectChannel, OneEightBitChannelOverLongRuns) {
  std::mt19937 rng(2480);
  for (std::uint32_t m : {2u, 3u, 4u, 5u}) {
    for (unsigned pixels : {31u, 64u, 97u, 2480u}) {
      std::vector<std::uint8_t> in(std::size_t{pixels} * m);
      for (std::uint8_t& v : in) v = static_cast<std::uint8_t>(rng());
      for (std::uint32_t first = 0; first < m; ++first) {
        SCOPED_TRACE(testing::Message()
                     << m << " channels, " << pixels << " pixels, channel " << first);
        std::vector<std::uint8_t> want;
        for (unsigned p = 0; p < pixels; ++p) want.push_back(in[std::size_t{p} * m + first]);
        CtSelectChannel<UIntNBit<8>> t(m, 1, first);
        std::vector<std::uint8_t> out(pixels + 1, 0x5A);
        t.transform(in.data(), out.data(), pixels);
        EXPECT_EQ(0x5A, out.back());
        out.pop_back();
        EXPECT_EQ(want, out);
        std::vector<std::uint8_t> same(in);
        // With source and destination the same, the kernel is ruled out and samples are moved one
        // by one in rising order. That is sound because sample p is written at index p but read at
        // p * m + first, which is never lower, so no sample is overwritten before it is read.
        t.transform(same.data(), same.data(), pixels);
        same.resize(pixels);
        EXPECT_EQ(want, same) << "in place";
      }
    }
  }
}

TEST(CtSelectChannel, SixteenBitWords) {
  const std::uint16_t in[] = {100, 200, 300, 400, 500, 600, 700, 800};
  // Count 2 from channel 2 of 4 leaves no tail to skip: 300, 400 and then 700, 800.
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
  // The output byte still holds 0xFF from the first call, so 0x00 afterwards shows that clear bits
  // are written too, not just set ones.
  t.transform(in2, &out, 8);
  EXPECT_EQ(0x00, out);
}

TEST(CtSelectChannel, OneBitWritesOnlyTheBitsItProduces) {
  const std::uint8_t in[] = {0xFF};
  // Three pixels of two channels use six input bits and give three ones, filled from the top bit:
  // 11100000 is 0xE0.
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
  // A run of two words takes the general loop, not the single-channel copy used above.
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
  // The sum is taken in 64 bits: 0xFFFFFFFF + 1 is 0x100000000, above 3. In 32 bits it would wrap
  // to 0 and the run would pass as valid.
  EXPECT_FALSE((CtSelectChannel<UIntNBit<8>>(3, 1, 0xFFFFFFFFu).valid()));
}

TEST(CtSelectChannel, CloneKeepsParametersAndHasNoInverse) {
  CtSelectChannel<UIntNBit<8>> t(4, 2, 1);
  auto c = t.clone();
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(4, c->in_channels());
  EXPECT_EQ(2, c->channels());
  // The channel counts say nothing about where the run starts; only the samples show that the
  // clone kept first = 1, by giving 2 and 3.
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
