/*
 * Runs the differencing decorators on small in-memory images and checks the restored bytes, the
 * end of the image on a short line, and the errors reported for refused inputs. source() builds
 * the input node from literal lines, and Chain ends a node when it leaves scope.
 */
#include "raster/codec/RstUndiffHorizontal.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Chain = std::unique_ptr<RstRead, RstEnd>;

RstRead* source(uint32_t width, uint32_t bits, uint32_t samples, std::vector<Bytes> lines) {
  RstTestSource::Config config;
  // The height is taken from lines before the vector is moved away on the next line; in the other
  // order it could no longer be relied on.
  config.header = RstHeader(width, static_cast<uint32_t>(lines.size()), bits, samples);
  config.lines = std::move(lines);
  return RstTestSource::create(config);
}

TEST(RstUndiffHorizontal, UndoesEachLayout) {
  struct Case {
    uint32_t width, bits, samples;
    Bytes in, out;
  };
  // At 1 bit, a set bit means a change from the pixel on the left: 0x80 0x80 turns black at pixel
  // 0 and back at pixel 8, giving 0xFF 0x00. At 8 bits each sample adds to the same sample of the
  // previous pixel, as in 0x10 + 0x01 = 0x11, and the sum wraps, so 0xFF + 0x01 gives 0x00.
  const Case cases[] = {
      {16, 1, 1, {0x80, 0x00}, {0xFF, 0xFF}},
      {16, 1, 1, {0x80, 0x80}, {0xFF, 0x00}},
      {2, 8, 3, {0x10, 0x20, 0x30, 0x01, 0x02, 0x03}, {0x10, 0x20, 0x30, 0x11, 0x22, 0x33}},
      {2, 8, 1, {0xFF, 0x01}, {0xFF, 0x00}},
      {2, 8, 4, {1, 2, 3, 4, 1, 1, 1, 1}, {1, 2, 3, 4, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples);
    Chain node(RstUndiffHorizontal::create(source(c.width, c.bits, c.samples, {c.in})));
    ASSERT_NE(node, nullptr);
    Bytes line(node->line_bytes());
    ASSERT_EQ(node->read(line.data()), c.out.size());
    EXPECT_EQ(line, c.out);
  }
}

TEST(RstUndiffHorizontal, AShortInputLineEndsTheImage) {
  // The second line has 2 of its 4 bytes, so read() must give 0 rather than a partly restored
  // line.
  Chain node(RstUndiffHorizontal::create(source(4, 8, 1, {{1, 2, 3, 4}, {1, 2}})));
  ASSERT_NE(node, nullptr);
  Bytes line(4);
  EXPECT_EQ(node->read(line.data()), 4u);
  EXPECT_EQ(node->read(line.data()), 0u);
}

TEST(RstUndiffHorizontal, RefusesOtherLayouts) {
  RstTestReportScope reports;
  EXPECT_EQ(RstUndiffHorizontal::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstUndiffHorizontal::create()"));
  // One source serves three refused calls and is still ended by its Chain, so the test relies on a
  // failed create() leaving its input with the caller.
  Chain sixteen(source(4, 16, 1, {Bytes(8)}));
  EXPECT_EQ(RstUndiffHorizontal::create(sixteen.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstUndiffHorizontal::create()"));
  EXPECT_EQ(RstUndiffHorizontal1x1::create(sixteen.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstUndiffHorizontal1x1::create()"));
  EXPECT_EQ(RstUndiffHorizontal8xN<3>::create(sixteen.get()), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstUndiffHorizontal8xN::create()"));
}

}  // namespace
