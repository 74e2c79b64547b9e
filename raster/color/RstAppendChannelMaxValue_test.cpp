/*
 * Checks the append operation at two levels. The CtAppendChannelOperation tests call transform(),
 * inverse() and clone() directly on small arrays, with no node involved. The
 * RstAppendChannelMaxValue tests build the stage over a test source, compare its header with the
 * source's, and drain its lines; the last one covers the refusals and their reports.
 */
#include "raster/color/RstAppendChannelMaxValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtAppendChannelOperation.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Fixed = FixedReal<long int, 12>;

TEST(CtAppendChannelOperation, AppendsTheLargestSample) {
  {
    SCOPED_TRACE("8 bits");
    CtAppendChannelOperation<UIntNBit<8>> t(3);
    EXPECT_EQ(3, t.in_channels());
    EXPECT_EQ(4, t.channels());
    // Three RGB pixels: the largest sample sits in the middle, then all are equal at 0, then 255
    // occurs twice. The fourth output sample of each is 200, 0 and 255.
    const std::uint8_t in[] = {10, 200, 30, 0, 0, 0, 255, 1, 255};
    std::uint8_t out[12];
    t.transform(in, out, 3);
    const std::uint8_t want[] = {10, 200, 30, 200, 0, 0, 0, 0, 255, 1, 255, 255};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
  {
    SCOPED_TRACE("16 bits compare unsigned");
    CtAppendChannelOperation<UIntNBit<16>> t(2);
    // Read as signed, 0x8000 would be -32768 and lose to 0x7FFF (32767); as unsigned it is 32768
    // and wins.
    const std::uint16_t in[] = {0x8000, 0x7FFF};
    std::uint16_t out[3];
    t.transform(in, out, 1);
    EXPECT_EQ(0x8000, out[2]);
  }
  {
    SCOPED_TRACE("fixed point compares signed");
    CtAppendChannelOperation<Fixed> t(3);
    EXPECT_EQ(2, t.sample_format());
    EXPECT_EQ(32, t.bits_per_sample());
    // With 12 fraction bits these are -1.0, -1/4096 and -2.0. All are negative, so a maximum that
    // started from 0 would wrongly append 0.
    const std::int32_t in[] = {-4096, -1, -8192};
    std::int32_t out[4];
    t.transform(in, out, 1);
    EXPECT_EQ(-1, out[3]);
  }
  {
    SCOPED_TRACE("one channel is copied");
    CtAppendChannelOperation<UIntNBit<8>> t(1);
    // With a single channel the maximum is the sample itself, so 9, 4 becomes 9, 9, 4, 4.
    const std::uint8_t in[] = {9, 4};
    std::uint8_t out[4];
    t.transform(in, out, 2);
    const std::uint8_t want[] = {9, 9, 4, 4};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
}

// For 1-bit samples the maximum equals the OR of the pixel's bits. Three output bits per pixel do
// not divide a byte evenly: the third pixel (101) covers bits 6 to 8 and the last (000) bits 15 to
// 17, so both cross a byte boundary.
TEST(CtAppendChannelOperation, OneBitAppendsTheOrAcrossBytes) {
  // Pixels (0, 1), (0, 0), (1, 0), (1, 1), (0, 1), (0, 0): 12 bits in, 18 out.
  CtAppendChannelOperation<UIntNBit<1>> t(2);
  const std::uint8_t in[] = {0b01001011, 0b01000000};
  std::uint8_t out[3] = {0, 0, 0};
  t.transform(in, out, 6);
  // 011 000 101 111 011 000
  const std::uint8_t want[] = {0b01100010, 0b11110110, 0b00000000};
  EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
}

// The appended maximum carries no information of its own, so undoing the step means keeping the
// first channels and dropping the last one.
TEST(CtAppendChannelOperation, InverseSelectsTheFirstChannelsAgain) {
  {
    CtAppendChannelOperation<UIntNBit<8>> t(3);
    ColorTransformerInverse inv = t.inverse();
    ASSERT_EQ(0, inv.status);
    auto* select = dynamic_cast<CtSelectChannel<UIntNBit<8>>*>(inv.transformer.get());
    ASSERT_NE(nullptr, select);
    EXPECT_EQ(4, select->in_channels());
    EXPECT_EQ(3, select->channels());
    // Selection starts at channel 0, since the maximum was added behind the original samples.
    EXPECT_EQ(0u, select->first());
    const std::uint8_t in[] = {10, 200, 30};
    std::uint8_t mid[4], back[3];
    t.transform(in, mid, 1);
    select->transform(mid, back, 1);
    EXPECT_EQ(0, std::memcmp(in, back, 3));
  }
  {
    // One channel is the smallest count the stage accepts; the clone must keep the output count of
    // 1 + 1 = 2.
    CtAppendChannelOperation<Fixed> t(1);
    ColorTransformerInverse inv = t.inverse();
    ASSERT_EQ(0, inv.status);
    EXPECT_NE(nullptr, dynamic_cast<CtSelectChannel<Fixed>*>(inv.transformer.get()));
    std::unique_ptr<ColorTransformer> copy = t.clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(2, copy->channels());
  }
}

TEST(RstAppendChannelMaxValue, AppendsToEveryPixel) {
  const RstHeader fixed = color_test_header(2, 32, 1, RstSampleFormat::kFixedPoint);
  struct Case {
    const char* name;
    RstHeader header;
    const RstColorType* type;
    Lines in, want;
  };
  // The RGB case passes a colour type and expects it in the output header; the other two pass null
  // and expect the source's type. In the 1-bit case, 01 00 10 11 becomes 011 000 101 111, which is
  // 12 bits, so the second output byte ends in four zero bits.
  const Case cases[] = {
      {"RGB",
       color_test_header(2, 1, 8, 3, RstColorType::rgb()),
       RstColorType::cmyk(),
       {{10, 200, 30, 5, 6, 7}},
       {{10, 200, 30, 200, 5, 6, 7, 7}}},
      {"1-bit pairs",
       color_test_header(4, 1, 1, 2, RstColorType::unknown()),
       nullptr,
       {{0b01001011}},
       {{0b01100010, 0b11110000}}},
      {"fixed point",
       fixed,
       nullptr,
       {{1, 0, 0, 0, 2, 0, 0, 0}},
       {{1, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node = RstAppendChannelMaxValue::create(color_test_source(c.header, c.in), c.type);
    ASSERT_NE(nullptr, node);
    const RstHeader h(*node);
    EXPECT_EQ(c.header.samples_per_pixel + 1, h.samples_per_pixel);
    EXPECT_EQ(c.header.sample_format, h.sample_format);
    EXPECT_EQ(c.type ? c.type : c.header.color_type, h.color_type);
    EXPECT_EQ(c.want, color_test_drain(node));
  }
}

TEST(RstAppendChannelMaxValue, RefusesOtherSamples) {
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  // The float case has the same 32 bits as the supported fixed point, so only the format can
  // refuse it. The case without channels fails the count check before a transformer is chosen,
  // hence its different status.
  const Case cases[] = {
      {"float", color_test_header(2, 32, 3, RstSampleFormat::kFloat), RST_STATUS_NOT_SUPPORTED},
      {"4-bit", color_test_header(2, 4, 3, RstSampleFormat::kUnsigned), RST_STATUS_NOT_SUPPORTED},
      {"no channels", color_test_header(2, 8, 0, RstSampleFormat::kUnsigned),
       RST_STATUS_BAD_ARGUMENT},
  };
  const auto create = [](RstRead* in) { return RstAppendChannelMaxValue::create(in, nullptr); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(c.header, create, c.code, "RstAppendChannelMaxValue::create()");
  }
  // Null input has no header to put in the table, so it is checked apart.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstAppendChannelMaxValue::create()"));
}

}  // namespace
