/*
 * Checks the choice of a common target and the conversion to it, using small in-memory sources
 * whose bytes can be worked out by hand. Each test builds nodes, conforms them singly or as a
 * list, then examines headers, lines or pointers. A report scope collects errors, so successful
 * cases can also show that nothing was reported. Nodes are ended by the test itself, after
 * failures as well, since a refused conversion leaves them with the caller.
 */
#include "raster/geometry/RstConformAttribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Lines = std::vector<std::vector<uint8_t>>;
const char* kConformText = "RstConformAttribute::conform()";

RstRead* source_of(const RstHeader& header, Lines lines) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = std::move(lines);
  return RstTestSource::create(std::move(config));
}

// 16 x 2 ink pixels (1 = ink): 0xF0 0x0F and 0xAA 0x55.
RstRead* ink_sheet() {
  return source_of(RstHeader(16, 2, 1, 1, 0, RstColorType::gray_reverse()),
                   {{0xF0, 0x0F}, {0xAA, 0x55}});
}

// The target starts as the sheet's 1-bit reversed grey and is promoted to 8-bit RGB by the third
// entry. The null between them must be passed over and stay null.
TEST(RstConformAttribute, ModeZeroTurnsAOneBitSheetIntoRgbForRgbSources) {
  RstTestReportScope reports;
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  const Lines rgb_lines = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
  std::vector<RstRead*> list = {
      ink_sheet(), nullptr, source_of(RstHeader(2, 2, 8, 3, 0, RstColorType::rgb()), rgb_lines)};
  ASSERT_TRUE(conformer.conform_all(list, 0, 3));
  ASSERT_EQ(list[1], nullptr);
  for (RstRead* node : {list[0], list[2]}) {
    const RstHeader h(*node);
    EXPECT_EQ(h.bits_per_sample, 8u);
    EXPECT_EQ(h.samples_per_pixel, 3u);
    EXPECT_EQ(h.color_type, RstColorType::rgb());
    EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
  }
  const Lines sheet = rst_test_read_all(list[0]);
  ASSERT_EQ(sheet.size(), 2u);
  const uint8_t bits[2][2] = {{0xF0, 0x0F}, {0xAA, 0x55}};
  for (size_t r = 0; r < 2; ++r) {
    // 16 pixels of 3 samples give 48 bytes a row.
    ASSERT_EQ(sheet[r].size(), 48u);
    for (size_t x = 0; x < 16; ++x) {
      // The leftmost pixel is the highest bit. Pixel 3 of 0xF0 is shifted right by 4 and gives 1,
      // so ink and 0 in each channel; pixel 5 is shifted by 2 and gives 0, so 255.
      const bool ink = (bits[r][x / 8] >> (7 - x % 8)) & 1;
      for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(sheet[r][3 * x + c], ink ? 0 : 255) << "row " << r << " pixel " << x;
      }
    }
  }
  // This entry already had the target's attributes, so its bytes must come through unaltered.
  EXPECT_EQ(rst_test_read_all(list[2]), rgb_lines);
  list[0]->end();
  list[2]->end();
  EXPECT_TRUE(reports.errors().empty());
}

// Mode 1 keeps the first entry's attributes, so the 8-bit grey entry has to come down to 1 bit
// instead of the sheet going up. Type 3 leaves the result raw, which lets its bits be compared
// directly.
TEST(RstConformAttribute, ModeOneBinarizesGreySourcesToTheSheet) {
  RstTestReportScope reports;
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  // Only the two extreme grey values are used, so the expected bits do not depend on where the
  // binarizer puts its threshold. Four black pixels and four white ones make 11110000, or 0xF0.
  std::vector<RstRead*> list = {
      ink_sheet(), source_of(RstHeader(8, 2, 8, 1, 0, RstColorType::gray()),
                             {{0, 0, 0, 0, 255, 255, 255, 255}, {0, 0, 0, 0, 255, 255, 255, 255}})};
  ASSERT_TRUE(conformer.conform_all(list, 1, 3));
  const RstHeader h(*list[1]);
  EXPECT_EQ(h.bits_per_sample, 1u);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
  // Black is ink on the sheet's polarity.
  EXPECT_EQ(rst_test_read_all(list[1]), (Lines{{0xF0}, {0xF0}}));
  EXPECT_EQ(rst_test_read_all(list[0]), (Lines{{0xF0, 0x0F}, {0xAA, 0x55}}));
  list[0]->end();
  list[1]->end();
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstConformAttribute, SharedColormapsAndShortListsStayAsTheyAre) {
  RstTestReportScope reports;
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  const uint8_t entries[6] = {0, 0, 0, 255, 255, 255};
  CountedPointer<RstColormap> map(new RstColormap(8, 3, 2, entries));
  // A separate map object with equal entries, so sharing has to be recognised by content and not
  // just by pointer.
  CountedPointer<RstColormap> same(new RstColormap(8, 3, 2, entries));
  RstRead* a = source_of(RstHeader(4, 1, 8, 1, 0, RstColorType::rgb(), map), {{0, 1, 1, 0}});
  RstRead* b = source_of(RstHeader(4, 1, 8, 1, 0, RstColorType::rgb(), same), {{1, 1, 0, 0}});
  std::vector<RstRead*> list = {a, b};
  ASSERT_TRUE(conformer.conform_all(list, 0, 3));
  // Comparing pointers shows that no stage was put on top of either node.
  EXPECT_EQ(list[0], a);
  EXPECT_EQ(list[1], b);
  // A single entry returns before its header is read, while the pair of nulls below gets as far as
  // the search for a first non-null entry.
  std::vector<RstRead*> one = {a};
  ASSERT_TRUE(conformer.conform_all(one, 0, 3));
  EXPECT_EQ(one[0], a);
  std::vector<RstRead*> none = {nullptr, nullptr};
  EXPECT_TRUE(conformer.conform_all(none, 0, 3));
  a->end();
  b->end();
  EXPECT_TRUE(reports.errors().empty());
}

// Depths other than 1 and 8 are not supported, and a 1-bit target may not carry a map. The source
// has no map of its own, so the early return for shared maps cannot hide the refusal.
TEST(RstConformAttribute, RefusedTargetsLeaveTheNodeWithTheCaller) {
  struct Case {
    uint32_t bits;
    bool colormap;
    int code;
  };
  RstBinarize::EDFloyd floyd;
  // With a real command in place, the bad-argument case can come only from the map on the 1-bit
  // target.
  RstConformAttribute conformer(&floyd);
  const uint8_t entries[2] = {0, 255};
  for (const Case& c :
       {Case{1, true, RST_STATUS_BAD_ARGUMENT}, Case{16, false, RST_STATUS_NOT_SUPPORTED},
        Case{4, false, RST_STATUS_NOT_SUPPORTED}}) {
    SCOPED_TRACE(c.bits);
    // A fresh scope for each case keeps one case's report from satisfying the next.
    RstTestReportScope reports;
    RstTestLog log;
    RstRead* node = RstTestSource::create(RstHeader(8, 2, 8, 1, 0, RstColorType::gray()), &log);
    RstRead* kept = node;
    RstHeader target(8, 2, c.bits, 1, 0, RstColorType::gray());
    if (c.colormap)
      target.colormap = CountedPointer<RstColormap>(new RstColormap(8, 1, 2, entries));
    EXPECT_FALSE(conformer.conform(node, target, 3));
    EXPECT_EQ(node, kept);
    EXPECT_TRUE(reports.has_error(c.code, kConformText));
    // Reading both lines shows that the refused node was not ended along the way.
    EXPECT_EQ(rst_test_read_all(node).size(), 2u);
    node->end();
  }
}

TEST(RstConformAttribute, AFailureLaterInTheListEndsTheStagesAlreadyMade) {
  RstTestReportScope reports;
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  // Mode 1 keeps the 1-bit sheet; the grey entry is binarized, then the
  // 16-bit entry cannot be.
  RstRead* sheet = ink_sheet();
  RstRead* grey = RstTestSource::create(RstHeader(4, 2, 8, 1, 0, RstColorType::gray()));
  RstRead* deep = RstTestSource::create(RstHeader(4, 2, 16, 1, 0, RstColorType::gray()));
  std::vector<RstRead*> list = {sheet, grey, deep};
  EXPECT_FALSE(conformer.conform_all(list, 1, 3));
  // The code is left open because the refusal comes from a conversion stage and not from conform's
  // own depth check.
  EXPECT_FALSE(reports.errors().empty());
  EXPECT_EQ(list, (std::vector<RstRead*>{sheet, grey, deep}));
  // The grey node had a binarizer built on it before the failure. It must still show 8 bits and
  // deliver both lines once that stage is gone.
  const RstHeader h(*grey);
  EXPECT_EQ(h.bits_per_sample, 8u);
  EXPECT_EQ(rst_test_read_all(grey).size(), 2u);
  for (RstRead* node : list) node->end();
}

// Here the target itself is impossible, so the very first conform call fails before any entry has
// gained a stage.
TEST(RstConformAttribute, AFailureOnTheFirstEntryLeavesTheList) {
  RstTestReportScope reports;
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  // A 16-bit entry promotes the target to 16 bits, which nothing conforms to.
  RstRead* grey = RstTestSource::create(RstHeader(4, 2, 8, 1, 0, RstColorType::gray()));
  RstRead* deep = RstTestSource::create(RstHeader(4, 2, 16, 1, 0, RstColorType::gray()));
  std::vector<RstRead*> list = {grey, deep};
  EXPECT_FALSE(conformer.conform_all(list, 0, 3));
  EXPECT_TRUE(reports.has_error(RST_STATUS_NOT_SUPPORTED, kConformText));
  EXPECT_EQ(list[0], grey);
  EXPECT_EQ(list[1], deep);
  EXPECT_EQ(rst_test_read_all(grey).size(), 2u);
  grey->end();
  deep->end();
}

TEST(RstConformAttribute, RunLengthEntriesStayOrAreExpandedByType) {
  struct Case {
    int type;
    bool stays;
  };
  RstBinarize::EDFloyd floyd;
  RstConformAttribute conformer(&floyd);
  // The target matches the entry in depth and colour type, so types 1 and 3 let the run-length
  // node through, while type 0 asks for it to be decoded.
  for (const Case& c : {Case{3, true}, Case{1, true}, Case{0, false}}) {
    SCOPED_TRACE(c.type);
    RstTestReportScope reports;
    RstRead* runs = RstEncodeRLE::create(ink_sheet());
    ASSERT_NE(runs, nullptr);
    RstRead* node = runs;
    const RstHeader target(16, 2, 1, 1, 0, RstColorType::gray_reverse());
    ASSERT_TRUE(conformer.conform(node, target, c.type));
    EXPECT_EQ(node == runs, c.stays);
    const RstHeader h(*node);
    EXPECT_EQ(h.encode_type, c.stays ? RstEncodeType::kRunLength : RstEncodeType::kRaw);
    // Only the decoded node is compared with the sheet's bytes, as run-length lines do not hold
    // plain pixel bits.
    if (!c.stays) {
      EXPECT_EQ(rst_test_read_all(node), (Lines{{0xF0, 0x0F}, {0xAA, 0x55}}));
    }
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

// The constructor reports the null command but still leaves a usable object, so the report is
// present without any call to conform.
TEST(RstConformAttribute, ANullCommandIsReported) {
  RstTestReportScope reports;
  RstConformAttribute conformer(nullptr);
  EXPECT_TRUE(
      reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConformAttribute::RstConformAttribute()"));
}

}  // namespace
