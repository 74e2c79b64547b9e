/*
 * Tests channel reversal at two levels: the transformers, called directly on arrays, and the
 * stages, fed from test sources and read line by line. The stage tests check the bytes and header
 * delivered, which stage class and transformer a given input leads to, and the status and text
 * reported on refusal. Expected values are written out by hand, except where a double reversal
 * must return the input itself.
 */
#include "raster/color/RstReverseChannel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "raster/color/ColorTestKit.h"
#include "raster/color/CtReverseChannel.h"
#include "raster/color/RstReverseChannel3UInt8.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(CtReverseChannel, ReversesWholeSamples) {
  {
    SCOPED_TRACE("2 channels of 8 bits");
    // The channel count is a constructor argument here, while CtReverseChannelN takes it as a
    // template argument; both forms are covered.
    CtReverseChannel<UIntNBit<8>> t(2);
    const std::uint8_t in[] = {1, 2, 3, 4};
    std::uint8_t out[4];
    t.transform(in, out, 2);
    const std::uint8_t want[] = {2, 1, 4, 3};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
  {
    SCOPED_TRACE("5 channels of 16 bits");
    CtReverseChannel<UIntNBit<16>> t(5);
    // The two bytes of 0xABCD differ, so a reversal that moved single bytes instead of whole
    // samples would fail the comparison.
    const std::uint16_t in[] = {1, 2, 3, 4, 0xABCD};
    std::uint16_t out[5];
    t.transform(in, out, 1);
    const std::uint16_t want[] = {0xABCD, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
  {
    SCOPED_TRACE("4 doubles");
    CtReverseChannelN<double, 4> t;
    EXPECT_EQ(64, t.bits_per_sample());
    EXPECT_EQ(3, t.sample_format());
    const double in[] = {0.5, -1.0, 1e300, 2.0};
    double out[4];
    t.transform(in, out, 1);
    const double want[] = {2.0, 1e300, -1.0, 0.5};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
  {
    SCOPED_TRACE("3 floats");
    CtReverseChannelN<float, 3> t;
    EXPECT_EQ(32, t.bits_per_sample());
    // Two pixels in one call: each is reversed within itself and the pixels keep their order, so
    // 3.5 comes first and 6.5 fourth.
    const float in[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
    float out[6];
    t.transform(in, out, 2);
    const float want[] = {3.5f, 2.5f, 1.5f, 6.5f, 5.5f, 4.5f};
    EXPECT_EQ(0, std::memcmp(want, out, sizeof want));
  }
}

TEST(CtReverseChannel, ReversingTwiceIsTheIdentity) {
  CtReverseChannelN<UIntNBit<16>, 4> t;
  ColorTransformerInverse inv = t.inverse();
  ASSERT_EQ(0, inv.status);
  ASSERT_NE(nullptr, inv.transformer);
  // Reversal undoes itself, so the inverse is expected to be the same type and not some separate
  // undo transformer.
  EXPECT_EQ(typeid(t), typeid(*inv.transformer));
  const std::uint16_t in[] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::uint16_t mid[8], back[8];
  t.transform(in, mid, 2);
  inv.transformer->transform(mid, back, 2);
  EXPECT_EQ(0, std::memcmp(in, back, sizeof in));
  // The count 7 is not part of the type, so the clone has to carry it over as a value; both the
  // input and the output side are checked.
  CtReverseChannel<UIntNBit<8>> general(7);
  std::unique_ptr<ColorTransformer> copy = general.clone();
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(7, copy->channels());
  EXPECT_EQ(7, copy->in_channels());
}

TEST(RstReverseChannel, ReversesPixels) {
  struct Case {
    const char* name;
    RstHeader header;
    Lines in, want;
  };
  // Lines are given as bytes. In the 16-bit case the pairs 1 2, 3 4 and 5 6 trade places but keep
  // their inner order, so the expected bytes hold on a machine of either byte order.
  const Case cases[] = {
      {"8-bit RGB",
       color_test_header(2, 2, 8, 3, RstColorType::rgb()),
       {{10, 20, 30, 1, 2, 3}, {0, 0, 9, 7, 0, 0}},
       {{30, 20, 10, 3, 2, 1}, {9, 0, 0, 0, 0, 7}}},
      {"8-bit 4 channels",
       color_test_header(1, 1, 8, 4, RstColorType::cmyk()),
       {{1, 2, 3, 4}},
       {{4, 3, 2, 1}}},
      {"8-bit 2 channels",
       color_test_header(2, 1, 8, 2, RstColorType::unknown()),
       {{5, 6, 7, 8}},
       {{6, 5, 8, 7}}},
      {"16-bit RGB",
       color_test_header(1, 1, 16, 3, RstColorType::rgb()),
       {{1, 2, 3, 4, 5, 6}},
       {{5, 6, 3, 4, 1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* node = RstReverseChannel::create(color_test_source(c.header, c.in), nullptr);
    ASSERT_NE(nullptr, node);
    EXPECT_TRUE(RstHeader(*node).same_format(c.header)) << "the header is the input's";
    EXPECT_EQ(c.want, color_test_drain(node));
  }
}

// Three outcomes are told apart: the dedicated 8-bit three-channel stage, the general stage with a
// transformer picked by bit depth and channel count, and no stage at all. The sources carry no
// lines because nothing is read.
TEST(RstReverseChannel, ChoosesTheStageByTheInput) {
  RstRead* rgb8 = color_test_source(color_test_header(1, 1, 8, 3, RstColorType::rgb()), {});
  RstRead* fast = RstReverseChannel::create(rgb8, nullptr);
  EXPECT_NE(nullptr, dynamic_cast<RstReverseChannel3UInt8*>(fast));
  // Naming the colour type the input already has counts as no change, so the dedicated stage,
  // which cannot relabel its output, is still chosen.
  RstRead* twice = RstReverseChannel::create(fast, RstColorType::rgb());
  EXPECT_NE(nullptr, dynamic_cast<RstReverseChannel3UInt8*>(twice)) << "the same colour type";
  twice->end();

  RstRead* rgb16 = color_test_source(color_test_header(1, 1, 16, 3, RstColorType::rgb()), {});
  // RstReverseChannel3UInt8 derives from RstProcess and not from RstReverseChannel, so this cast
  // gives null if the dedicated stage was returned.
  auto* stage = dynamic_cast<RstReverseChannel*>(RstReverseChannel::create(rgb16, nullptr));
  ASSERT_NE(nullptr, stage);
  EXPECT_EQ(typeid(CtReverseChannelN<UIntNBit<16>, 3>), typeid(*stage->transformer()));
  stage->end();

  RstRead* two = color_test_source(color_test_header(1, 1, 8, 2, RstColorType::unknown()), {});
  stage = dynamic_cast<RstReverseChannel*>(RstReverseChannel::create(two, nullptr));
  ASSERT_NE(nullptr, stage);
  // Two channels get the transformer with a run-time count, whereas the three-channel case above
  // gets the one with the count fixed in its type.
  EXPECT_EQ(typeid(CtReverseChannel<UIntNBit<8>>), typeid(*stage->transformer()));
  stage->end();

  RstRead* gray = color_test_source(color_test_header(1, 1, 8, 1, RstColorType::gray()), {});
  // A single channel has nothing to reverse, so create hands back the input pointer itself and the
  // test has only that one node to end.
  EXPECT_EQ(gray, RstReverseChannel::create(gray, nullptr));
  gray->end();
}

TEST(RstReverseChannel, AppliesAColourTypeItIsGiven) {
  // 8-bit RGB asked to become another colour type takes the general stage,
  // which applies it.
  RstRead* src =
      color_test_source(color_test_header(1, 1, 8, 3, RstColorType::rgb()), {{10, 20, 30}});
  RstRead* node = RstReverseChannel::create(src, RstColorType::cmy());
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(RstColorType::cmy(), RstHeader(*node).color_type);
  EXPECT_EQ((Lines{{30, 20, 10}}), color_test_drain(node));
}

TEST(RstReverseChannel, ReversingTwiceGivesBackTheInput) {
  for (std::uint32_t bits : {8u, 16u}) {
    // At 8 bits, 3 channels run through the dedicated stage and the other counts through the
    // general one, so both kinds are checked for undoing themselves.
    for (std::uint32_t channels : {2u, 3u, 4u, 5u}) {
      // Puts both loop values into one number for the failure message: 8 bits with 3 channels
      // shows as 803.
      SCOPED_TRACE(bits * 100 + channels);
      const RstHeader h = color_test_header(9, 4, bits, channels, RstColorType::unknown());
      const Lines in = RstTestSource::pattern_lines(h, bits + channels);
      RstRead* once = RstReverseChannel::create(color_test_source(h, in), nullptr);
      ASSERT_NE(nullptr, once);
      RstRead* node = RstReverseChannel::create(once, nullptr);
      ASSERT_NE(nullptr, node);
      EXPECT_EQ(in, color_test_drain(node));
    }
  }
}

TEST(RstReverseChannel, RefusesWhatItCannotReverse) {
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  // In these four-argument headers the bits come second and the channels third; in the
  // five-argument calls elsewhere they are third and fourth.
  const Case cases[] = {
      {"4-bit", color_test_header(2, 4, 3, RstSampleFormat::kUnsigned), RST_STATUS_NOT_SUPPORTED},
      {"1-bit", color_test_header(8, 1, 3, RstSampleFormat::kUnsigned), RST_STATUS_NOT_SUPPORTED},
      {"16-bit float", color_test_header(2, 16, 3, RstSampleFormat::kFloat),
       RST_STATUS_NOT_SUPPORTED},
      {"no channels", color_test_header(2, 8, 0, RstSampleFormat::kUnsigned),
       RST_STATUS_BAD_ARGUMENT},
  };
  // Fixes the colour type to null so that the helper can call create with the input alone.
  const auto create = [](RstRead* in) { return RstReverseChannel::create(in, nullptr); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(c.header, create, c.code, "RstReverseChannel::create()");
  }
  // Null input has no header to put in the table, so it is checked apart, with the report scope
  // opened before the call whose error it must see.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReverseChannel::create()"));
}

TEST(RstReverseChannel3UInt8, SwapsInPlaceAndRefusesOtherInput) {
  // The input's lines are longer than its pixels: the caller's line must
  // hold them, and only whole pixels are returned.
  RstTestSource::Config config;
  // Two pixels of three bytes need 6 bytes, while the source below announces lines of 8. Bytes 7
  // and 8 are the partial pixel that read must leave out of its count.
  config.header = color_test_header(2, 2, 8, 3, RstColorType::rgb());
  config.line_bytes = 8;
  config.lines = {{1, 2, 3, 4, 5, 6, 7, 8}, {}};
  RstRead* node = RstReverseChannel3UInt8::create(RstTestSource::create(config));
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(8u, node->line_bytes());
  // Sized by line_bytes() and not by the 6 pixel bytes, since the source writes its whole line
  // straight into this buffer.
  std::vector<std::uint8_t> line(node->line_bytes());
  ASSERT_EQ(6u, node->read(line.data()));
  EXPECT_EQ((std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}),
            std::vector<std::uint8_t>(line.begin(), line.begin() + 6));
  EXPECT_EQ(0u, node->read(line.data())) << "an empty input line passes on as 0";
  node->end();

  // Depth, channels and sample format all pass, so the encode type is the only thing create can
  // refuse here, and the status must be the link error, not the argument error.
  RstHeader coded = color_test_header(2, 1, 8, 3, RstColorType::rgb());
  coded.encode_type = RstEncodeType::kPackBits;
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  const Case cases[] = {
      {"16-bit", color_test_header(2, 1, 16, 3, RstColorType::rgb()), RST_STATUS_BAD_ARGUMENT},
      {"4 channels", color_test_header(2, 1, 8, 4, RstColorType::cmyk()), RST_STATUS_BAD_ARGUMENT},
      {"coded", coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(c.header, RstReverseChannel3UInt8::create, c.code,
                              "RstReverseChannel3UInt8::create()");
  }
}

}  // namespace
