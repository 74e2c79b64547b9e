/*
 * Checks how a narrow pixel is placed inside a wider one, for 1-bit, 8-bit, 16-bit and
 * floating-point samples. Most tests build a transformer, run a few pixels through transform() and
 * compare the output buffer, which covers the channel loops together with the sample reader and
 * writer. The others look at the inverse, the fit rule of valid() and the copying done by clone().
 */
#include "raster/color/CtExtendChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(CtExtendChannel, PlacesTheInputChannelsAtTheirPosition) {
  struct Case {
    const char* name;
    std::uint32_t m, n, position;
    std::vector<std::uint8_t> in, want;
  };
  const Case cases[] = {
      {"grey as K of CMYK", 1, 4, 3, {7, 9}, {0, 0, 0, 7, 0, 0, 0, 9}},
      {"3 channels at 1 of 4", 3, 4, 1, {1, 2, 3}, {0, 1, 2, 3}},
      {"grey first of 2", 1, 2, 0, {5, 6}, {5, 0, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CtExtendChannel<UIntNBit<8>> t(c.m, c.n, c.position);
    ASSERT_TRUE(t.valid());
    // The 0xEE background differs from the fill value 0, so a filler channel that was skipped
    // would show up in the comparison.
    std::vector<std::uint8_t> out(c.want.size(), 0xEE);
    t.transform(c.in.data(), out.data(), static_cast<unsigned>(c.in.size() / c.m));
    EXPECT_EQ(c.want, out);
  }
}

TEST(CtExtendChannel, OneBitExtension) {
  CtExtendChannel<UIntNBit<1>> t(1, 3, 1);
  const std::uint8_t in[] = {0xA0};  // pixels 1, 0, 1
  // Starting from all ones makes the seven unused bits visible: the ninth bit written is 0 and the
  // rest stay 1, which gives 0x7F.
  std::uint8_t out[2] = {0xFF, 0xFF};
  t.transform(in, out, 3);  // 9 bits: 010 000 010, the rest untouched
  EXPECT_EQ(0x41, out[0]);
  EXPECT_EQ(0x7F, out[1]);
}

TEST(CtExtendChannel, FloatingPointSamples) {
  CtExtendChannel<float> t(2, 3, 1);
  EXPECT_EQ(32, t.bits_per_sample());
  EXPECT_EQ(3, t.sample_format());
  const float in[] = {0.5f, -2.0f};
  float out[3];
  t.transform(in, out, 1);
  EXPECT_EQ(0.0f, out[0]);
  EXPECT_EQ(0.5f, out[1]);
  EXPECT_EQ(-2.0f, out[2]);
  CtExtendChannel<double> d(1, 2, 0);
  EXPECT_EQ(64, d.bits_per_sample());
}

TEST(CtExtendChannel, InverseSelectsTheChannelsBack) {
  // These are all the positions at which 2 channels fit into 4.
  for (std::uint32_t position : {0u, 1u, 2u}) {
    SCOPED_TRACE(position);
    CtExtendChannel<UIntNBit<16>> t(2, 4, position);
    auto inv = t.inverse();
    ASSERT_EQ(0, inv.status);
    ASSERT_NE(nullptr, inv.transformer);
    EXPECT_EQ(4, inv.transformer->in_channels());
    EXPECT_EQ(2, inv.transformer->channels());
    const std::uint16_t in[] = {1000, 2000, 3000, 4000};
    std::uint16_t wide[8], back[4];
    t.transform(in, wide, 2);
    inv.transformer->transform(wide, back, 2);
    // Equality after the round trip shows that the inverse picks channels from the same position;
    // a wrong offset would bring back filler zeros.
    EXPECT_EQ(0, std::memcmp(in, back, sizeof in));
  }
}

TEST(CtExtendChannel, ValidOnlyWhenTheInputFits) {
  EXPECT_TRUE((CtExtendChannel<UIntNBit<8>>(3, 4, 1).valid()));
  EXPECT_FALSE((CtExtendChannel<UIntNBit<8>>(3, 4, 2).valid()));
  EXPECT_FALSE((CtExtendChannel<UIntNBit<8>>(0, 4, 0).valid()));
  // In 32 bits the position plus 1 would wrap to 0 and seem to fit; valid() adds in 64 bits and
  // refuses it.
  EXPECT_FALSE((CtExtendChannel<UIntNBit<8>>(1, 4, 0xFFFFFFFFu).valid()));
}

TEST(CtExtendChannel, CloneCopiesTheFillValue) {
  CtExtendChannel<UIntNBit<8>> t(1, 2, 0, 99);
  auto c = t.clone();
  ASSERT_NE(nullptr, c);
  const std::uint8_t in[] = {5};
  std::uint8_t out[2];
  c->transform(in, out, 1);
  EXPECT_EQ(5, out[0]);
  EXPECT_EQ(99, out[1]);
}

}  // namespace
