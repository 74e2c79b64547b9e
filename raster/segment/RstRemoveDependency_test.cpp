// Dependency removal and the profiles it judges frames by: the profiles of
// small masks in raw and run-length lines, the frame test over frames,
// boxes, lines and corners, components kept or dropped by their ring, their
// size, shape and density, empty masks, and refusals.
#include "raster/segment/RstRemoveDependency.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstProjectionDistribution.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

// The packed rows of a bitmap, as a raw 1-bit node delivers them.
std::vector<std::vector<uint8_t>> packed(const Bitmap& b) {
  std::vector<std::vector<uint8_t>> rows;
  for (uint32_t y = 0; y < b.height; ++y) rows.push_back(packed_row(b, y));
  return rows;
}

// Profiles built without any node, so that judge_frame can be tested on its own. Each set pixel
// goes in as a run of one column with both ends inclusive, which adds 1 to its column and 1 to its
// row.
RstProjectionData profiles_of(const Bitmap& b) {
  RstProjectionData data;
  EXPECT_TRUE(data.set_dimension(b.width, b.height));
  for (uint32_t y = 0; y < b.height; ++y)
    for (uint32_t x = 0; x < b.width; ++x)
      if (b.pixels[y][x]) data.add_run(y, x, x);
  return data;
}

TEST(RstProjectionDistribution, CountsColumnsAndRowsAndPassesTheLines) {
  const Bitmap b = Bitmap::from_text({"#.#", "..#"});
  for (bool runs : {false, true}) {
    SCOPED_TRACE(runs ? "run-length lines" : "raw lines");
    RstTestReportScope reports;
    RstProjectionData data;
    RstTestSource* source = runs ? source_runs(b) : source1(b);
    RstRead* node = RstProjectionDistribution::create(source, &data);
    ASSERT_NE(node, nullptr);
    // Column 0 holds one pixel, column 1 none and column 2 one from each row. The profiles are
    // already complete here, before the first line is read from the node.
    EXPECT_EQ(data.columns(), (std::vector<uint32_t>{1, 0, 2}));
    EXPECT_EQ(data.rows(), (std::vector<uint32_t>{2, 1}));
    const auto lines = rst_test_read_all(node);
    // The node hands its lines on in the encoding of its source, so each form is compared with its
    // own reference rows.
    if (runs) {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], run_row(b, 0));
      EXPECT_EQ(lines[1], run_row(b, 1));
    } else {
      EXPECT_EQ(lines, packed(b));
    }
    node->end();
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstProjectionDistribution, RefusesAndReportsShortInput) {
  RstTestReportScope reports;
  RstProjectionData data;
  EXPECT_EQ(RstProjectionDistribution::create(nullptr, &data), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstProjectionDistribution::create()"));
  RstTestSource* eight =
      RstTestSource::create(RstHeader(4, 4, 8, 1, RstEncodeType::kRaw, RstColorType::gray()));
  EXPECT_EQ(RstProjectionDistribution::create(eight, &data), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstProjectionDistribution::create()"));
  eight->end();
  // Two rows promised, one delivered: the profiles are cleared.
  RstTestSource::Config config;
  // Three pixels fill the top three bits of one byte, so 0xE0 is a full row.
  config.header = RstHeader(3, 2, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  config.lines = {{0xE0}};
  RstTestSource* short_source = RstTestSource::create(std::move(config));
  EXPECT_EQ(RstProjectionDistribution::create(short_source, &data), nullptr);
  // The shortfall shows only when the lines are read, so the report names initiate() and not
  // create().
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstProjectionDistribution::initiate()"));
  // Three zeros rather than an empty list: the width of 3 stays set while the counts are cleared.
  EXPECT_EQ(data.columns(), (std::vector<uint32_t>{0, 0, 0}));
  short_source->end();
}

// With 60 x 60 pixels, 100 % and 5 degrees, a window must sum to more than 60, and its half-width
// is 60 * tan(5) / 2 = 2.6, cut to 2. A side of 60 pixels alone only reaches the limit; it needs
// pixels of an adjoining side in the same window. The outer column of the frame gives 60 + 2 + 2 =
// 64 and passes.
TEST(RstRemoveDependency, JudgesFrames) {
  const uint32_t s = 60;
  Bitmap frame = Bitmap::blank(s, s);
  frame.fill(0, 0, s - 1, 0);
  frame.fill(0, s - 1, s - 1, s - 1);
  frame.fill(0, 0, 0, s - 1);
  frame.fill(s - 1, 0, s - 1, s - 1);
  Bitmap box = Bitmap::blank(s, s);
  box.fill(0, 0, s - 1, s - 1);
  Bitmap line = Bitmap::blank(s, s);
  // Column 0 sums to exactly 60 and its neighbours add nothing, so not even the left side counts
  // as found.
  line.fill(0, 0, 0, s - 1);
  Bitmap corner = line;  // an L: left and bottom
  // The bottom row adds 1 to each further column, so the left window reaches 62 and passes, as
  // does the bottom one. Left and bottom alone are still no frame.
  corner.fill(0, s - 1, s - 1, s - 1);
  Bitmap open_top = corner;  // a U: left, bottom and right
  // Both vertical sides and one horizontal side meet the first rule of judge_frame.
  open_top.fill(s - 1, 0, s - 1, s - 1);
  Bitmap sides = Bitmap::blank(s, s);  // one side of one kind, both of the other
  sides.fill(0, 0, s - 1, 0);
  sides.fill(0, s - 1, s - 1, s - 1);
  // Only one vertical side but both horizontal ones, which meets the second rule of judge_frame.
  sides.fill(0, 0, 0, s - 1);
  const struct {
    const char* name;
    // The empty case binds a temporary here; brace initialization of the aggregate keeps it alive
    // as long as the array.
    const Bitmap& shape;
    bool framed;
  } cases[] = {
      {"frame", frame, true},
      {"filled box", box, true},
      {"lone line", line, false},
      {"L", corner, false},
      {"U", open_top, true},
      {"top, bottom and left", sides, true},
      {"empty", Bitmap::blank(s, s), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RstRemoveDependency::judge_frame(profiles_of(c.shape), 100, 5.0), c.framed);
  }
}

// The band is 30 grays either way, against 20 in the reduced form, so ink of 40 gives 10 .. 70.
// min_size 3 drops a component only when neither side is longer than 3.
RstQuabeParam full_param() {
  RstQuabeParam p{};
  p.dpi = 400;
  p.gray_tolerance = 30;
  p.surround_percent = 10;
  p.min_size = 3;
  return p;
}

struct Outcome {
  Bitmap mask;
  uint8_t kept;
};

// Runs one form over a gray image made from the mask and unpacks the result. The report scope
// opens before create(), so errors from building and from reading both fail the test.
Outcome run(const Bitmap& mask, uint8_t ink, uint8_t ground, bool full) {
  RstTestReportScope reports;
  const RstQuabeParam param = full_param();
  // 7 is neither of the values create() writes, so a full run that left `kept` alone would show.
  uint8_t kept = 7;
  RstRead* node = RstRemoveDependency::create(gray_of(mask, ink, ground), source1(mask), full,
                                              full ? &param : nullptr, full ? &kept : nullptr);
  EXPECT_NE(node, nullptr);
  Outcome out{Bitmap::blank(mask.width, mask.height), kept};
  if (!node) return out;
  const RstHeader h(*node);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
  EXPECT_EQ(h.bits_per_sample, 1u);
  EXPECT_TRUE(h.color_type && h.color_type->is_gray_reverse());
  const auto lines = rst_test_read_all(node);
  EXPECT_EQ(lines.size(), mask.height);
  // The leftmost pixel is the highest bit of a byte: x = 9 is bit 6 of byte 1.
  for (uint32_t y = 0; y < lines.size() && y < mask.height; ++y)
    for (uint32_t x = 0; x < mask.width; ++x)
      out.mask.pixels[y][x] = (lines[y][x / 8] >> (7 - x % 8)) & 1;
  // Ends the gray and mask sources too, which belong to the result after success.
  node->end();
  EXPECT_TRUE(reports.errors().empty());
  return out;
}

TEST(RstRemoveDependency, KeepsComponentsThatStandOut) {
  // Columns 10 and 11 stay empty, so these are two components. The second is only 2 wide but 8
  // high, and so passes min_size 3 in the full form.
  Bitmap glyph = Bitmap::blank(20, 16);
  glyph.fill(5, 4, 9, 11);
  glyph.fill(12, 4, 13, 11);
  // Dark on white: the band 20 .. 60 holds no ring pixel.
  EXPECT_EQ(run(glyph, 40, 250, false).mask.pixels, glyph.pixels);
  // 128 inside 130: the whole ring is in the band.
  EXPECT_EQ(run(glyph, 128, 130, false).mask.pixels, Bitmap::blank(20, 16).pixels);
  // The full form keeps the glyph and says so.
  const Outcome full = run(glyph, 40, 250, true);
  EXPECT_EQ(full.mask.pixels, glyph.pixels);
  EXPECT_EQ(full.kept, 1);
}

// Ink 40 on ground 250 keeps the ring outside the band, so size, shape and density alone decide.
// The margins leave room for the box grown by one pixel on each side, which is the box create()
// measures.
TEST(RstRemoveDependency, FullFormJudgesSizeShapeAndDensity) {
  struct Case {
    const char* name;
    uint32_t w, h;
    void (*draw)(Bitmap&);
    bool stays;
  };
  // The speck has both sides at min_size and goes; one more column saves the blob. The bar's grown
  // box is 402 x 22, large but with 402 / 22 = 18 above the elongation limit of 10, so it stays.
  // The filled square covers 99 % of its 502 x 502 box, far above 20 %, and goes.
  const Case cases[] = {
      {"3 x 3 speck", 12, 12, [](Bitmap& b) { b.fill(4, 4, 6, 6); }, false},
      {"4 x 3 blob", 12, 12, [](Bitmap& b) { b.fill(4, 4, 7, 6); }, true},
      {"400 x 20 bar", 410, 30, [](Bitmap& b) { b.fill(5, 5, 404, 24); }, true},
      {"filled 500 x 500", 510, 510, [](Bitmap& b) { b.fill(5, 5, 504, 504); }, false},
      {"500 x 500 frame", 510, 510,
       [](Bitmap& b) {
         // 1996 pixels in a box of 252004 come to 0 %, so the density rule passes and the frame
         // test decides.
         b.fill(5, 5, 504, 5);
         b.fill(5, 504, 504, 504);
         b.fill(5, 5, 5, 504);
         b.fill(504, 5, 504, 504);
       },
       true},
      {"500 x 500 L", 510, 510,
       [](Bitmap& b) {
         // Just as sparse as the frame, but only left and bottom are found, so the frame test
         // drops it.
         b.fill(5, 504, 504, 504);
         b.fill(5, 5, 5, 504);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap b = Bitmap::blank(c.w, c.h);
    c.draw(b);
    const Outcome out = run(b, 40, 250, true);
    EXPECT_EQ(out.mask.pixels, c.stays ? b.pixels : Bitmap::blank(c.w, c.h).pixels);
    EXPECT_EQ(out.kept, c.stays ? 1 : 0);
  }
}

// Without components create() skips the histograms and ends the gray input itself. At 17 columns
// the last byte of a row carries a single pixel.
TEST(RstRemoveDependency, EmptyMaskGivesEmptyMask) {
  const Bitmap empty = Bitmap::blank(17, 9);
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "full" : "reduced");
    const Outcome out = run(empty, 40, 250, full);
    EXPECT_EQ(out.mask.pixels, empty.pixels);
    if (full) {
      EXPECT_EQ(out.kept, 0);
    }
  }
}

// A refused input stays with the caller, so the same two sources serve every call and are ended
// once at the bottom.
TEST(RstRemoveDependency, Refuses) {
  const RstQuabeParam param = full_param();
  uint8_t kept = 0;
  const Bitmap b = Bitmap::blank(8, 8);
  {
    RstTestReportScope reports;
    RstTestSource* gray = gray_of(b, 0, 0);
    RstTestSource* mask = source1(b);
    EXPECT_EQ(RstRemoveDependency::create(gray, mask, true, nullptr, &kept), nullptr);
    EXPECT_EQ(RstRemoveDependency::create(gray, mask, true, &param, nullptr), nullptr);
    EXPECT_EQ(RstRemoveDependency::create(nullptr, mask, false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRemoveDependency::create()"));
    // Swapped inputs and a mask of another size.
    EXPECT_EQ(RstRemoveDependency::create(mask, gray, false, nullptr, nullptr), nullptr);
    RstTestSource* small = source1(Bitmap::blank(8, 7));
    EXPECT_EQ(RstRemoveDependency::create(gray, small, false, nullptr, nullptr), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRemoveDependency::create()"));
    gray->end();
    mask->end();
    small->end();
  }
}

}  // namespace
