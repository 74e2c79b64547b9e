// One pixel in other colour types: what the constructor takes, the values it
// gives, and when its pipeline is kept.
#include "raster/color/RstPixelColorUInt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each row builds its own pixel, so neither a kept pipeline nor a last result from the row before
// can supply the expected bytes.
TEST(RstPixelColorUInt, ValuesInOtherColourTypes) {
  struct Case {
    const char* name;
    const RstColorType* from;
    int bits;
    Bytes samples;
    const RstColorType* to;
    Bytes want;
  };
  // A 1-bit sample takes a whole byte here, not a packed bit. Set gray widens to 255 and comes out
  // white, while the same set bit in gray reverse comes out black. Black in CMYK is carried by the
  // fourth channel alone, {0, 0, 0, 255}, whereas CMY needs all three at 255.
  const Case cases[] = {
      {"gray black to RGB", RstColorType::gray(), 8, {0}, RstColorType::rgb(), {0, 0, 0}},
      {"gray white to RGB", RstColorType::gray(), 8, {255}, RstColorType::rgb(), {255, 255, 255}},
      {"gray to gray reverse", RstColorType::gray(), 8, {200}, RstColorType::gray_reverse(), {55}},
      {"gray black to CMY", RstColorType::gray(), 8, {0}, RstColorType::cmy(), {255, 255, 255}},
      {"gray black to CMYK", RstColorType::gray(), 8, {0}, RstColorType::cmyk(), {0, 0, 0, 255}},
      {"gray white to CMYK", RstColorType::gray(), 8, {255}, RstColorType::cmyk(), {0, 0, 0, 0}},
      {"RGB red to CMY", RstColorType::rgb(), 8, {255, 0, 0}, RstColorType::cmy(), {0, 255, 255}},
      {"RGB to itself", RstColorType::rgb(), 8, {1, 2, 3}, RstColorType::rgb(), {1, 2, 3}},
      {"1-bit gray set to RGB", RstColorType::gray(), 1, {1}, RstColorType::rgb(), {255, 255, 255}},
      {"1-bit gray clear to RGB", RstColorType::gray(), 1, {0}, RstColorType::rgb(), {0, 0, 0}},
      {"1-bit gray reverse set to RGB",
       RstColorType::gray_reverse(),
       1,
       {1},
       RstColorType::rgb(),
       {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstPixelColorUInt pixel(c.from, c.bits, c.samples);
    EXPECT_EQ(c.want, pixel.transform_to(c.to));
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstPixelColorUInt, ConstructorRefusesPixelsItCannotConvert) {
  struct Case {
    const char* name;
    const RstColorType* type;
    int bits;
    Bytes samples;
    int code;
  };
  // The last three rows bring enough sample bytes for their type, so the bit depth or the channel
  // count alone causes the refusal. The RGB row with two samples fails on the sample count
  // instead.
  const Case cases[] = {
      {"no colour type", nullptr, 8, {0}, RST_STATUS_BAD_ARGUMENT},
      {"no colour space", RstColorType::unknown(), 8, {0}, RST_STATUS_BAD_ARGUMENT},
      {"fewer samples than channels", RstColorType::rgb(), 8, {0, 0}, RST_STATUS_BAD_ARGUMENT},
      {"1-bit RGB", RstColorType::rgb(), 1, {1, 0, 1}, RST_STATUS_NOT_SUPPORTED},
      {"4 bits", RstColorType::gray(), 4, {3}, RST_STATUS_NOT_SUPPORTED},
      {"16 bits", RstColorType::gray(), 16, {3, 0}, RST_STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstPixelColorUInt pixel(c.type, c.bits, c.samples);
    EXPECT_TRUE(reports.has_error(c.code, "RstPixelColorUInt::RstPixelColorUInt()"));
    // Nothing to convert: the samples come back, without a second report.
    EXPECT_EQ(c.samples, pixel.transform_to(RstColorType::cmyk()));
    // The accessor stays null although CMYK is a valid target: a refused pixel never gets as far
    // as building a pipeline.
    EXPECT_EQ(nullptr, pixel.converter());
    EXPECT_EQ(1u, reports.errors().size());
  }
  // With true the scope lets the report be thrown as an RstStatus, so the same refusal now leaves
  // the constructor as an exception.
  RstTestReportScope reports(true);
  EXPECT_THROW(RstPixelColorUInt(RstColorType::rgb(), 1, {1, 0, 1}), RstStatus)
      << "the default observer raises the report";
}

TEST(RstPixelColorUInt, TheSameTargetReusesThePipelineAnotherBuildsANewOne) {
  RstPixelColorUInt pixel(RstColorType::rgb(), 8, {255, 0, 0});
  EXPECT_EQ((Bytes{0, 255, 255}), pixel.transform_to(RstColorType::cmy()));
  // The pointer is borrowed from the pixel. It may be compared below because the second conversion
  // has the same target and replaces nothing.
  const RstRead* first = pixel.converter();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(RstColorType::cmy(), pixel.target());
  EXPECT_EQ((Bytes{0, 255, 255}), pixel.transform_to(RstColorType::cmy()))
      << "the kept pipeline is reset and read again";
  EXPECT_EQ(first, pixel.converter());

  // A new target may free the old pipeline, and the new one could be given the same address. The
  // test therefore checks the target and the pipeline's header instead of expecting a pointer
  // different from the first.
  EXPECT_EQ((Bytes{255, 0, 0}), pixel.transform_to(RstColorType::rgb()));
  ASSERT_NE(nullptr, pixel.converter());
  EXPECT_EQ(RstColorType::rgb(), pixel.target());
  // RstHeader reads from a non-const RstRead, hence the cast on the const accessor.
  EXPECT_EQ(RstColorType::rgb(), RstHeader(*const_cast<RstRead*>(pixel.converter())).color_type)
      << "a pipeline to the new target";
}

TEST(RstPixelColorUInt, ABadTargetLeavesTheLastResult) {
  RstPixelColorUInt pixel(RstColorType::gray(), 8, {0});
  // The result is copied because transform_to() returns a reference to the pixel's own buffer; a
  // kept reference would only be compared with itself.
  const Bytes black = pixel.transform_to(RstColorType::rgb());
  // The cast gives both list entries one pointer type; a bare nullptr would stop the loop's list
  // from being deduced.
  for (const RstColorType* target :
       {static_cast<const RstColorType*>(nullptr), RstColorType::unknown()}) {
    RstTestReportScope reports;
    EXPECT_EQ(black, pixel.transform_to(target));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstPixelColorUInt::transform_to()"));
  }
  // A refused target isn't recorded either, so target() still describes the bytes last returned.
  EXPECT_EQ(RstColorType::rgb(), pixel.target());
}

// Gray reverse shows that black is a colour and not a byte value: 8-bit gray 0 becomes 255 there.
TEST(RstPixelColorUInt, BlackAndWhiteOfAType) {
  EXPECT_EQ((Bytes{0, 0, 0}), RstPixelColorUInt::black(RstColorType::rgb()));
  EXPECT_EQ((Bytes{255, 255, 255}), RstPixelColorUInt::white(RstColorType::rgb()));
  EXPECT_EQ((Bytes{0}), RstPixelColorUInt::black(RstColorType::gray()));
  EXPECT_EQ((Bytes{255}), RstPixelColorUInt::black(RstColorType::gray_reverse()));
  EXPECT_EQ((Bytes{0, 0, 0, 255}), RstPixelColorUInt::black(RstColorType::cmyk()));
}

}  // namespace
