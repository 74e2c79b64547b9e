/*
 * Checks the 8-bit to 1-bit converter and a related stage that maps grey pixels to a low or a high
 * value while staying at 8 bits. Each test builds a source from literal lines, passes it to
 * create(), and then either compares the lines read from the node or looks for the reported error
 * code. Sources that create() refuses or returns unchanged are ended by the test itself.
 */
#include "raster/color/RstConvertBits8To1Threshold.h"

#include <gtest/gtest.h>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstReduceTone256To2Threshold.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstConvertBits8To1Threshold, SetsBitsAboveTheThreshold) {
  // Eleven pixels fill one output byte and three bits of a second, so the five pad bits are tested
  // too. The first pixel lands in the highest bit: above 127 lie pixels 3 to 6, giving 00011110 =
  // 0x1E, then pixels 8 and 10, giving 10100000 = 0xA0.
  const std::vector<std::uint8_t> line = {0, 1, 127, 128, 200, 254, 255, 0, 255, 3, 254};
  struct Case {
    std::uint8_t threshold;
    std::vector<std::uint8_t> want;
  };
  const Case cases[] = {
      {0, {0x7E, 0xE0}},    // every non-zero pixel; pad bits 0
      {127, {0x1E, 0xA0}},  // 128 and above
      {254, {0x02, 0x80}},  // only 255
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.threshold});
    RstRead* src =
        color_test_source(color_test_header(11, 2, 8, 1, RstColorType::gray()), {line, line});
    RstRead* node = RstConvertBits8To1Threshold::create(src, c.threshold);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(2u, node->line_bytes());
    const RstHeader h(*node);
    EXPECT_EQ(1u, h.bits_per_sample);
    EXPECT_EQ(RstColorType::gray(), h.color_type);
    // The same line is sent twice, so the second result also shows that reusing the line buffer
    // changes nothing.
    EXPECT_EQ((Lines{c.want, c.want}), color_test_drain(node));
  }
}

TEST(RstConvertBits8To1Threshold, CreateChecks) {
  {
    RstRead* one_bit = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
    EXPECT_EQ(one_bit, RstConvertBits8To1Threshold::create(one_bit, 10));
    // The converter handed back the source itself, so there is one object to end, not two.
    one_bit->end();
  }
  // Bits, samples and colour map are all acceptable here; the sample format alone must cause the
  // refusal.
  RstHeader fixed = color_test_header(8, 1, 8, 1, RstColorType::gray());
  fixed.sample_format = RstSampleFormat::kFixedPoint;
  struct Case {
    const char* name;
    RstHeader header;
    std::uint8_t threshold;
    int code;
  };
  // The header of the first case is valid, so its error can come from nothing but the threshold;
  // the other cases use a valid threshold and one unsuitable header property each.
  const Case cases[] = {
      {"threshold 255", color_test_header(8, 1, 8, 1, RstColorType::gray()), 255,
       RST_STATUS_BAD_ARGUMENT},
      {"3 samples", color_test_header(8, 1, 8, 3, RstColorType::rgb()), 9, RST_STATUS_BAD_LINK},
      {"fixed point", fixed, 9, RST_STATUS_BAD_LINK},
      {"colour map", color_test_header(8, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 2)),
       9, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstConvertBits8To1Threshold::create(src, c.threshold));
    EXPECT_TRUE(reports.has_error(c.code, "RstConvertBits8To1Threshold::create()"));
    // A failed create() leaves the input with the caller, which therefore still has to end it.
    src->end();
  }
}

// The pixel equal to the threshold, 100, must come out as 20; 101 is the first value to become
// 230.
TEST(RstReduceTone256To2Threshold, ThresholdValueBecomesLow) {
  RstRead* src = color_test_source(color_test_header(5, 1, 8, 1, RstColorType::gray()),
                                   {{0, 99, 100, 101, 255}});
  RstRead* node = RstReduceTone256To2Threshold::create(src, 100, 20, 230);
  ASSERT_NE(nullptr, node);
  EXPECT_EQ(8u, RstHeader(*node).bits_per_sample);
  EXPECT_EQ((Lines{{20, 20, 20, 230, 230}}), color_test_drain(node));
}

TEST(RstReduceTone256To2Threshold, RefusesOneBitInputAndSkipsNothingForZero) {
  {
    RstTestReportScope reports;
    RstRead* src = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
    // Unlike the converter above, which returns a 1-bit input as it is, this stage refuses one.
    EXPECT_EQ(nullptr, RstReduceTone256To2Threshold::create(src, 1, 0, 255));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstReduceTone256To2Threshold::create()"));
    src->end();
  }
  RstTestLog log;
  RstRead* src = color_test_source(color_test_header(2, 3, 8, 1, RstColorType::gray()),
                                   {{1, 2}, {3, 4}, {5, 6}}, &log);
  std::unique_ptr<RstRead, RstEnd> node(RstReduceTone256To2Threshold::create(src, 3, 0, 9));
  // Skipping zero lines must not reach the source at all, which the log count confirms.
  EXPECT_EQ(0u, node->skip(0));
  EXPECT_EQ(0, log.count("source", "skip"));
  EXPECT_EQ(2u, node->skip(2));
  // After two skipped lines the remaining one is {5, 6}; both values exceed 3 and become 9.
  EXPECT_EQ((std::vector<std::uint8_t>{9, 9}), color_test_read(node.get()));
}

}  // namespace
