/*
 * Checks the Lab classifier at the edges of its two strict comparisons, then the header it
 * presents, the end of output at a short line, and the inputs it turns down. The tests feed pixels
 * through a source node, drain the classifier and compare whole output lines; the refusal tests
 * look for the reported code and the name of the method that reported it.
 */
#include "raster/color/RstConvertBits24To8.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstConvertBits24To8, ClassifiesDarkNeutralPixels) {
  struct Case {
    const char* name;
    std::uint8_t l_limit;
    int radius;
    std::uint8_t l, a, b;
    std::uint8_t want;
  };
  // The far corner (0, 255) lies 128^2 + 159^2 = 41665 from the neutral point, still below the
  // clamped square of 70000. A radius of -25 squares to 625, just as 25 does.
  const Case cases[] = {
      {"36 + 4 is below 625", 155, 25, 100, 130, 90, 255},
      {"L not below the limit", 155, 25, 200, 128, 96, 0},
      {"625 is not below 625", 155, 25, 100, 153, 96, 0},
      {"L just below the limit", 155, 25, 154, 128, 96, 255},
      {"L at the limit", 155, 25, 155, 128, 96, 0},
      {"limit 0: nothing is below", 0, 25, 0, 128, 96, 0},
      {"b far off", 155, 25, 10, 128, 255, 0},
      {"radius 0: nothing is inside", 155, 0, 0, 128, 96, 0},
      {"negative radius counts as its size", 155, -25, 100, 130, 90, 255},
      {"a radius beyond every distance", 155, 70000, 0, 0, 255, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second pixel is neutral but has L = 255, which no limit in the table exceeds, so its
    // output is 0 in each case and shows that pixels are judged independently.
    RstRead* src = color_test_source(color_test_header(2, 1, 8, 3, RstColorType::itu_lab()),
                                     {{c.l, c.a, c.b, 255, 128, 96}});
    RstRead* node = RstConvertBits24To8::create(src, c.l_limit, c.radius, 0, 255);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ((Lines{{c.want, 0}}), color_test_drain(node));
  }
}

TEST(RstConvertBits24To8, OneBytePerPixelOfLstar) {
  // With 9 as the inside value, the first pixel passes both tests. The second fails on L, and the
  // third, though dark, is 128^2 + 96^2 = 25600 away, so both give 7.
  RstRead* src = color_test_source(color_test_header(3, 2, 8, 3, RstColorType::lab()),
                                   {{0, 128, 96, 255, 128, 96, 0, 0, 0}, {0, 128, 96}});
  RstRead* node = RstConvertBits24To8::create(src, 155, 25, 7, 9);
  ASSERT_NE(nullptr, node);
  const RstHeader h(*node);
  EXPECT_EQ(3u, h.width);
  EXPECT_EQ(2u, h.height);
  EXPECT_EQ(1u, h.samples_per_pixel);
  EXPECT_EQ(8u, h.bits_per_sample);
  EXPECT_EQ(RstColorType::lstar(), h.color_type);
  EXPECT_EQ(3u, node->line_bytes());
  // The second input line is short: the output ends there.
  EXPECT_EQ((Lines{{9, 7, 7}}), color_test_drain(node));
}

TEST(RstConvertBits24To8, RefusesOtherInput) {
  // Differs from an accepted header in the encoding alone, so the refusal can come from nothing
  // else.
  RstHeader coded = color_test_header(2, 1, 8, 3, RstColorType::lab());
  coded.encode_type = RstEncodeType::kPackBits;
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"RGB", color_test_header(2, 1, 8, 3, RstColorType::rgb())},
      {"16 bits", color_test_header(2, 1, 16, 3, RstColorType::lab())},
      {"one sample", color_test_header(2, 1, 8, 1, RstColorType::lab())},
      {"colour map", color_test_header(2, 1, 8, 3, RstColorType::lab(), new RstColormap(8, 3, 2))},
      {"coded", coded},
      {"no colour type", color_test_header(2, 1, 8, 3, nullptr)},
  };
  const auto create = [](RstRead* in) { return RstConvertBits24To8::create(in, 155, 25, 0, 255); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    color_test_expect_refused(c.header, create, RST_STATUS_BAD_LINK,
                              "RstConvertBits24To8::create()");
  }
  // A null input is tested apart from the table because it gives a different code, BAD_ARGUMENT
  // instead of BAD_LINK.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits24To8::create()"));
}

TEST(RstConvertBits24To8, RefusesAnInputWhoseLinesMissPixels) {
  RstTestSource::Config config;
  config.header = color_test_header(3, 1, 8, 3, RstColorType::lab());
  // Three pixels need 9 bytes. The header passes create's checks, so the shortage is found in
  // initiate, and the report carries that method's name.
  config.line_bytes = 6;  // room for two of the three pixels
  RstTestReportScope reports;
  RstRead* src = RstTestSource::create(config);
  EXPECT_EQ(nullptr, RstConvertBits24To8::create(src, 155, 25, 0, 255));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstConvertBits24To8::initiate()"));
  // The failed create leaves the source with the caller, who ends it here.
  src->end();
}

}  // namespace
