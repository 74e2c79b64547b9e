/*
 * Checks the run-length source of one colour at three points: the lines and header it delivers,
 * the headers it refuses, and a failure inside the encoder. Accepted nodes are drained and
 * compared line by line. Report scopes catch the status together with the name of the function
 * that raised it.
 */
#include "raster/color/RstGenerateConstantColorRasterRLE.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/pixelops/testing/RunLengthTestLine.h"

namespace {

TEST(RstGenerateConstantColorRasterRLE, DeliversRunLengthLines) {
  const RstHeader h(10, 3, 1, 1, RstEncodeType::kRunLength, RstColorType::gray_reverse());
  struct Case {
    std::uint8_t colour;
    std::vector<std::uint8_t> line;
  };
  // With width 10 a set line is one run over pixels 0 to 9, and a clear line has no run. The value
  // 0x80 shows that a non-zero byte other than 1 sets the pixels too.
  const Case cases[] = {{1, run_length_test_line({0, 9})},
                        {0x80, run_length_test_line({0, 9})},
                        {0, run_length_test_line({})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.colour});
    RstRead* node = RstGenerateConstantColorRasterRLE::create(h, c.colour);
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(RstEncodeType::kRunLength, out.encode_type);
    EXPECT_EQ(RstColorType::gray_reverse(), out.color_type);
    EXPECT_EQ(Lines(3, c.line), color_test_drain(node));
  }
}

TEST(RstGenerateConstantColorRasterRLE, RefusesOtherHeaders) {
  // Each header breaks one rule only: the encode type, the depth, or a colour map on an otherwise
  // valid header.
  RstHeader raw(10, 3, 1, 1, RstEncodeType::kRaw, RstColorType::gray());
  RstHeader eight(10, 3, 8, 1, RstEncodeType::kRunLength, RstColorType::gray());
  RstHeader mapped(10, 3, 1, 1, RstEncodeType::kRunLength, RstColorType::rgb());
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 2));
  for (const RstHeader& h : {raw, eight, mapped}) {
    RstTestReportScope reports;
    EXPECT_EQ(nullptr, RstGenerateConstantColorRasterRLE::create(h, 1));
    EXPECT_TRUE(
        reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstGenerateConstantColorRasterRLE::create()"));
  }
}

TEST(RstGenerateConstantColorRasterRLE, EncoderFailureEndsTheSourceAndReturnsNull) {
  // Width 0 cannot travel as run-length lines: the encoder refuses it.
  RstTestReportScope reports;
  const RstHeader h(0, 3, 1, 1, RstEncodeType::kRunLength, RstColorType::gray());
  EXPECT_EQ(nullptr, RstGenerateConstantColorRasterRLE::create(h, 1));
  // The report names the encoder, so the header passed the generator's own check and the failure
  // came later.
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstEncodeRLE::create()"));
}

}  // namespace
