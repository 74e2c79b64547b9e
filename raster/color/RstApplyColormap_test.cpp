/*
 * Tests the colour-map stage through real nodes: a source with a given header and lines goes into
 * create(), and the drained output is compared byte by byte. The cases cover pass-through, the
 * nine width pairs, indexes outside the map, and refusals with their status and text. Where no
 * stage is built, the test still holds the source and ends it itself.
 */
#include "raster/color/RstApplyColormap.h"

#include <gtest/gtest.h>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

TEST(RstApplyColormap, InputWithoutMapPassesThroughBothCreates) {
  RstRead* src = color_test_source(color_test_header(3, 1, 8, 1, RstColorType::gray()), {});
  EXPECT_EQ(src, RstApplyColormap::create(src));
  EXPECT_EQ(src, (RstApplyColormapNBit<8, 8>::create(src)));
  src->end();
}

TEST(RstApplyColormap, EveryMemberHeaderAndLine) {
  // Two entries of two channels; the pixels are indexes 1, 0, 1.
  struct Case {
    int in, out;
    std::vector<std::uint8_t> map, line, want;
  };
  // Every row encodes the same picture. For 1 to 1, 0x60 holds the entries 01 and 10, and 0xA0 the
  // indexes 1, 0, 1; the output 10 01 10 padded with zeros is 0x98. In the 16-bit rows the low
  // byte comes first, so index 1 is the bytes 1, 0, and the value 4, 1 has a nonzero high byte
  // that would show if it were lost.
  const Case cases[] = {
      {1, 1, {0x60}, {0xA0}, {0x98}},  // entries (0,1) (1,0)
      {1, 8, {1, 2, 3, 4}, {0xA0}, {3, 4, 1, 2, 3, 4}},
      {1, 16, {1, 0, 2, 0, 3, 0, 4, 1}, {0xA0}, {3, 0, 4, 1, 1, 0, 2, 0, 3, 0, 4, 1}},
      {8, 1, {0x60}, {1, 0, 1}, {0x98}},
      {8, 8, {1, 2, 3, 4}, {1, 0, 1}, {3, 4, 1, 2, 3, 4}},
      {8, 16, {1, 0, 2, 0, 3, 0, 4, 1}, {1, 0, 1}, {3, 0, 4, 1, 1, 0, 2, 0, 3, 0, 4, 1}},
      {16, 1, {0x60}, {1, 0, 0, 0, 1, 0}, {0x98}},
      {16, 8, {1, 2, 3, 4}, {1, 0, 0, 0, 1, 0}, {3, 4, 1, 2, 3, 4}},
      {16, 16, {1, 0, 2, 0, 3, 0, 4, 1}, {1, 0, 0, 0, 1, 0}, {3, 0, 4, 1, 1, 0, 2, 0, 3, 0, 4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.in) + " to " + std::to_string(c.out));
    RstHeader h = color_test_header(3, 1, c.in, 1, RstColorType::rgb(),
                                    new RstColormap(c.out, 2, 2, c.map.data()));
    RstRead* node = RstApplyColormap::create(color_test_source(h, {c.line}));
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(static_cast<std::uint32_t>(c.out), out.bits_per_sample);
    EXPECT_EQ(2u, out.samples_per_pixel);
    EXPECT_FALSE(out.colormap);
    EXPECT_EQ(RstColorType::rgb(), out.color_type);
    EXPECT_EQ(c.want.size(), node->line_bytes());
    // The node's header no longer has a map, so create() hands back the same node, which can still
    // be drained afterwards.
    EXPECT_EQ(node, RstApplyColormap::create(node)) << "a second application passes through";
    EXPECT_EQ((Lines{c.want}), color_test_drain(node));
  }
}

TEST(RstApplyColormap, IndexesBeyondTheMapGiveZeros) {
  const std::uint8_t map[] = {10, 20, 30};
  RstHeader h = color_test_header(4, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 3, map));
  // The map has entries 0 to 2: index 2 gives 30 and index 0 gives 10, while 3, the first one past
  // the end, and 255 give 0.
  RstRead* node = RstApplyColormap::create(color_test_source(h, {{2, 3, 255, 0}}));
  EXPECT_EQ((Lines{{30, 0, 0, 10}}), color_test_drain(node));
}

TEST(RstApplyColormap, RefusesWhatItCannotExpand) {
  RstHeader three = color_test_header(2, 1, 8, 3, RstColorType::rgb(), new RstColormap(8, 3, 2));
  RstHeader coded = color_test_header(2, 1, 8, 1, RstColorType::rgb(), new RstColormap(8, 3, 2));
  coded.encode_type = RstEncodeType::kPackBits;
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  // The two 4-bit cases satisfy the sample and coding checks and fail only on width, so they get
  // the other status.
  const Case cases[] = {
      {"4-bit indexes",
       color_test_header(2, 1, 4, 1, RstColorType::rgb(), new RstColormap(8, 3, 16)),
       RST_STATUS_NOT_SUPPORTED},
      {"4-bit values",
       color_test_header(2, 1, 8, 1, RstColorType::rgb(), new RstColormap(4, 3, 16)),
       RST_STATUS_NOT_SUPPORTED},
      {"3 samples", three, RST_STATUS_BAD_LINK},
      {"coded", coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstApplyColormap::create(src));
    EXPECT_TRUE(reports.has_error(c.code, "RstApplyColormap::create()"));
    src->end();
  }
  RstTestReportScope reports;
  RstRead* src = color_test_source(
      color_test_header(2, 1, 8, 1, RstColorType::rgb(), new RstColormap(8, 3, 2)), {});
  // An 8-bit index with 8-bit values suits the general create(), but the member for 1-bit indexes
  // must refuse it as a bad link.
  EXPECT_EQ(nullptr, (RstApplyColormapNBit<1, 8>::create(src)));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstApplyColormapNBit::create()"));
  src->end();
}

}  // namespace
