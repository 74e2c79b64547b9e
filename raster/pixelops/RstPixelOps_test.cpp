// The one-input pixel stages of this folder over the core's test kit.
#include <gtest/gtest.h>

#include <cstring>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSink.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstConvertBits4To8NoRangeConversion.h"
#include "raster/pixelops/RstPixelNotRLE.h"
#include "raster/pixelops/RstReinterpret.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

using Lines = std::vector<std::vector<std::uint8_t>>;

RstRead* source(const RstHeader& h, Lines lines) {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  return RstTestSource::create(std::move(config));
}

Lines drain(RstRead* node) {
  RstTestSink* sink = RstTestSink::create(node);
  sink->write_all();
  Lines lines = sink->lines();
  sink->end();
  return lines;
}

TEST(RstPixelNotRLE, ComplementsEachLineAndKeepsTheHeader) {
  const RstHeader h(10, 4, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse());
  RstRead* node = RstPixelNotRLE::create(
      source(h, {run_length_test_line({}), run_length_test_line({0, 9}),
                 run_length_test_line({0, 2, 5, 6}), run_length_test_line({9, 9})}));
  ASSERT_NE(nullptr, node);
  const RstHeader out(*node);
  EXPECT_EQ(RstEncodeType::kRunLength, out.encode_type);
  EXPECT_EQ(RstColorType::gray_reverse(), out.color_type);
  EXPECT_GE(node->line_bytes(), 8u * (5 + 1)) << "room for the most runs of the width";
  EXPECT_EQ((Lines{run_length_test_line({0, 9}), run_length_test_line({}),
                   run_length_test_line({3, 4, 7, 9}), run_length_test_line({0, 8})}),
            drain(node));
}

TEST(RstPixelNotRLE, RefusesOtherLines) {
  const RstHeader raw(10, 1, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  const RstHeader eight(10, 1, 8, 1, RstEncodeType::kRunLength, RstColorType::gray());
  for (const RstHeader& h : {raw, eight}) {
    RstTestReportScope reports;
    RstRead* src = source(h, {});
    EXPECT_EQ(nullptr, RstPixelNotRLE::create(src));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstPixelNotRLE::create()"));
    src->end();
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstPixelNotRLE::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelNotRLE::create()"));
}

TEST(RstReinterpret, SameHeightAndLineLengthOnly) {
  const RstHeader in(100, 2, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  struct Case {
    const char* name;
    RstHeader header;
    bool accepted;
  };
  const Case cases[] = {
      {"13 pixels of 8 bits", RstHeader(13, 2, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
       true},
      {"4 pixels of 3 x 8 bits", RstHeader(4, 2, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()),
       false},
      {"another height", RstHeader(100, 3, 1, 1, RstEncodeType::kRaw, RstColorType::gray()), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = source(in, {std::vector<std::uint8_t>(13, 7), std::vector<std::uint8_t>(13, 9)});
    RstRead* node = RstReinterpret::create(src, c.header);
    if (c.accepted) {
      ASSERT_NE(nullptr, node);
      EXPECT_EQ(13u, RstHeader(*node).width);
      EXPECT_EQ((Lines{std::vector<std::uint8_t>(13, 7), std::vector<std::uint8_t>(13, 9)}),
                drain(node));
    } else {
      EXPECT_EQ(nullptr, node);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReinterpret::create()"));
      src->end();
    }
  }
}

TEST(RstConvertBits4To8NoRangeConversion, WidensNibblesHighFirst) {
  const std::uint8_t map[16 * 3] = {};
  RstHeader h(3, 1, 4, 1, RstEncodeType::kRaw, RstColorType::rgb());
  h.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 16, map));
  struct Case {
    std::uint32_t width, samples;
    std::vector<std::uint8_t> in, want;
  };
  const Case cases[] = {
      {1, 3, {0x12, 0x30}, {1, 2, 3}},
      {4, 1, {0xAB, 0xCD}, {10, 11, 12, 13}},
      {3, 1, {0xF0, 0x5E}, {15, 0, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width * 10 + c.samples);
    h.width = c.width;
    h.samples_per_pixel = c.samples;
    RstRead* node = RstConvertBits4To8NoRangeConversion::create(source(h, {c.in}));
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(8u, out.bits_per_sample);
    EXPECT_EQ(h.colormap.get(), out.colormap.get());
    EXPECT_EQ(c.want.size(), node->line_bytes());
    EXPECT_EQ((Lines{c.want}), drain(node));
  }
}

TEST(RstConvertBits4To8NoRangeConversion, RefusesOtherDepths) {
  RstTestReportScope reports;
  RstRead* src = source(RstHeader(3, 1, 8, 1, RstEncodeType::kRaw, RstColorType::gray()), {});
  EXPECT_EQ(nullptr, RstConvertBits4To8NoRangeConversion::create(src));
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_LINK, "RstConvertBits4To8NoRangeConversion::create()"));
  src->end();
}

}  // namespace
