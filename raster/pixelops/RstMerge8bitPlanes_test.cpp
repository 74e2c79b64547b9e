// Merging of 8-bit planes: the planes it takes, the header it gives and how
// reading, skipping and resetting reach every plane.
#include "raster/pixelops/RstMerge8bitPlanes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/pixelops/testing/PixelTestLines.h"

namespace {

// The smallest header create() accepts as a plane: raw, 8 bits, one sample, no colour map. The
// refusal cases each start from it and spoil something.
RstHeader plane(std::uint32_t width, std::uint32_t height) {
  return RstHeader(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
}

// Covers the three-plane path with its fixed count and the general path with 2, 4 and 5 planes.
// Each sample encodes its row, column and plane, so a swapped plane or pixel shows up as a wrong
// value. Row 1, column 2, plane 1 holds 121. The largest sum, 264, wraps to 8, and the expected
// lines wrap the same way.
TEST(RstMerge8bitPlanes, AnyNumberOfPlanesInterleaveInListOrder) {
  for (std::uint32_t count : {2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(count);
    const std::uint32_t width = 7, height = 3;
    std::vector<RstRead*> planes;
    for (std::uint32_t i = 0; i < count; ++i) {
      Lines lines;
      for (std::uint32_t y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line;
        for (std::uint32_t x = 0; x < width; ++x)
          line.push_back(static_cast<std::uint8_t>(100 * y + 10 * x + i));
        lines.push_back(line);
      }
      planes.push_back(pixel_test_source(plane(width, height), lines));
    }
    // The planes are gray and the requested type is CMYK whatever the count, so the colour type in
    // the output can only come from the argument.
    RstRead* node = RstMerge8bitPlanes::create(planes, RstColorType::cmyk());
    ASSERT_NE(nullptr, node);
    const RstHeader out(*node);
    EXPECT_EQ(width, out.width);
    EXPECT_EQ(height, out.height);
    EXPECT_EQ(8u, out.bits_per_sample);
    EXPECT_EQ(count, out.samples_per_pixel);
    EXPECT_EQ(RstColorType::cmyk(), out.color_type) << "the given type, not the planes'";
    EXPECT_EQ(width * count, node->line_bytes());
    // The expected lines run pixel first and plane second, the order in which the node must write
    // them. For 2 planes, row 0 starts 0, 1, 10, 11.
    Lines want;
    for (std::uint32_t y = 0; y < height; ++y) {
      std::vector<std::uint8_t> line;
      for (std::uint32_t x = 0; x < width; ++x) {
        for (std::uint32_t i = 0; i < count; ++i)
          line.push_back(static_cast<std::uint8_t>(100 * y + 10 * x + i));
      }
      want.push_back(line);
    }
    EXPECT_EQ(want, pixel_test_drain(node));
  }
}

// Every refusal must return null, report its own code under the name of create(), and leave the
// planes unlinked.
TEST(RstMerge8bitPlanes, RefusesPlanesItCannotMerge) {
  RstHeader mapped = plane(2, 1);
  mapped.colormap = CountedPointer<RstColormap>(new RstColormap(8, 3, 256));
  RstHeader coded = plane(2, 1);
  coded.encode_type = RstEncodeType::kPackBits;
  struct Case {
    const char* name;
    RstHeader first, second;
    const RstColorType* type;
    int code;
  };
  // Each row pairs two headers and a colour type. Faults appear in the first plane as well as the
  // second, because create() checks the first before its loop and the others inside it.
  const Case cases[] = {
      {"no colour type", plane(2, 1), plane(2, 1), nullptr, RST_STATUS_BAD_ARGUMENT},
      {"a first plane of 16 bits", RstHeader(2, 1, 16, 1, RstEncodeType::kRaw), plane(2, 1),
       RstColorType::rgb(), RST_STATUS_BAD_LINK},
      {"a second plane of 2 samples", plane(2, 1), RstHeader(1, 1, 8, 2, RstEncodeType::kRaw),
       RstColorType::rgb(), RST_STATUS_BAD_LINK},
      {"a colour map", plane(2, 1), mapped, RstColorType::rgb(), RST_STATUS_BAD_LINK},
      {"coded lines", coded, plane(2, 1), RstColorType::rgb(), RST_STATUS_BAD_LINK},
      {"another width", plane(2, 1), plane(3, 1), RstColorType::rgb(), RST_STATUS_BAD_LINK},
      {"another height", plane(2, 1), plane(2, 2), RstColorType::rgb(), RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* a = pixel_test_source(c.first, {});
    RstRead* b = pixel_test_source(c.second, {});
    EXPECT_EQ(nullptr, RstMerge8bitPlanes::create({a, b}, c.type));
    EXPECT_TRUE(reports.has_error(c.code, "RstMerge8bitPlanes::create()"));
    // Exactly one report, so a refusal is not announced a second time on the way out.
    EXPECT_EQ(1u, reports.errors().size());
    EXPECT_TRUE(a->outputs().empty() && b->outputs().empty()) << "the planes stay the caller's";
    // A refused create() does not take the planes over, so the test has to end both.
    a->end();
    b->end();
  }
  // A null plane counts as a failed allocation further up, hence the no-memory code instead of bad
  // argument. The first entry is tested before its header is read, later ones in the loop, so both
  // positions are tried.
  struct NullCase {
    const char* name;
    bool first_null;
    int code;
  };
  for (const NullCase& c : {NullCase{"a null first plane", true, RST_STATUS_NO_MEMORY},
                            NullCase{"a null later plane", false, RST_STATUS_NO_MEMORY}}) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* a = pixel_test_source(plane(2, 1), {});
    const std::vector<RstRead*> list =
        c.first_null ? std::vector<RstRead*>{nullptr, a} : std::vector<RstRead*>{a, nullptr};
    EXPECT_EQ(nullptr, RstMerge8bitPlanes::create(list, RstColorType::rgb()));
    EXPECT_TRUE(reports.has_error(c.code, "RstMerge8bitPlanes::create()"));
    a->end();
  }
  // The empty list comes with a valid colour type, so only the missing planes can cause the
  // refusal.
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstMerge8bitPlanes::create({}, RstColorType::rgb()));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstMerge8bitPlanes::create()"));
}

// The log counts calls by plane name, which shows that a single skip or reset on the node reaches
// each plane exactly once.
TEST(RstMerge8bitPlanes, AShortPlaneEndsTheReadAndSkipAndResetReachEveryPlane) {
  RstTestLog log;
  const RstHeader h = plane(2, 3);
  std::vector<RstRead*> planes = {
      pixel_test_source(h, {{1, 2}, {3, 4}, {5, 6}}, 0, &log, "y"),
      pixel_test_source(h, {{11, 12}, {13, 14}, {15, 16}}, 0, &log, "cb"),
      pixel_test_source(h, {{21, 22}, {23, 24}, {25}}, 0, &log, "cr"),  // its last line is short
  };
  RstRead* node = RstMerge8bitPlanes::create(planes, RstColorType::ycbcr());
  ASSERT_NE(nullptr, node);
  std::vector<std::uint8_t> line(node->line_bytes());
  // After one skipped row the next read must give the second line of all three planes. A plane
  // left behind would show its first line, such as 21 in place of 23.
  EXPECT_EQ(1u, node->skip(1));
  ASSERT_EQ(6u, node->read(line.data()));
  EXPECT_EQ((std::vector<std::uint8_t>{3, 13, 23, 4, 14, 24}), line);
  // On the third row the last plane gives 1 byte where 2 are needed, so the whole read fails
  // although the other two planes delivered.
  EXPECT_EQ(0u, node->read(line.data()));
  // The planes stopped partway through a failed row; resetting must bring them all back to the
  // first line together.
  node->reset();
  ASSERT_EQ(6u, node->read(line.data()));
  EXPECT_EQ((std::vector<std::uint8_t>{1, 11, 21, 2, 12, 22}), line);
  for (const char* name : {"y", "cb", "cr"}) {
    EXPECT_EQ(1, log.count(name, "skip")) << name;
    EXPECT_EQ(1, log.count(name, "reset")) << name;
  }
  node->end();
}

// A stride equal to the width would let the 8-byte line run over the second plane's slot. With a
// stride of 8 it stays in its own.
TEST(RstMerge8bitPlanes, APlaneWithALongerLineSizeDoesNotSpillIntoTheNext) {
  // The first plane asks for 8 bytes of room: its 2-byte line is merged, its
  // 8-byte line is no line of the width and ends the image, and neither
  // reaches the second plane's bytes.
  const RstHeader h = plane(2, 2);
  RstRead* node = RstMerge8bitPlanes::create(
      {pixel_test_source(h, {{1, 2}, std::vector<std::uint8_t>(8, 9)}, 8),
       pixel_test_source(h, {{3, 4}, {5, 6}})},
      RstColorType::rgb());
  ASSERT_NE(nullptr, node);
  // Only the first row comes out: on the second, the first plane returns 8 where the width is 2.
  EXPECT_EQ((Lines{{1, 3, 2, 4}}), pixel_test_drain(node));
}

}  // namespace
