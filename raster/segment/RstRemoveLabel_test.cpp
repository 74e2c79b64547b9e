// Label removal on raw label images: by area limits and caller-zeroed
// entries, with and without renumbering, limited to a range; thin lines
// against a search over every centre; labels beyond the list; refusals.
#include "raster/segment/RstRemoveLabel.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

// What a removed entry must equal in all five fields. The fields run x0, x1, y0, y1, area.
constexpr RstLabelRect kZero{0, 0, 0, 0, 0};

// A rectangle list in the pointer form, freed with the test.
struct OwnedRects {
  std::vector<RstLabelRect*> list;
  // The list owns its records. A renumbering create frees those it cuts off and shortens the list,
  // so this frees just what is left. The tests declare the list before the node, so the node,
  // which keeps a pointer to the list, is destroyed first.
  ~OwnedRects() { rst_free_label_rects(list); }
  // Copies the records, so that lists compare by content and not by pointer. A null entry must not
  // be in the list here.
  std::vector<RstLabelRect> values() const {
    std::vector<RstLabelRect> v;
    for (const RstLabelRect* r : list) v.push_back(*r);
    return v;
  }
};

// Labels `b` (as RstGetLabelRectInfo does) into `rects`; the label node.
RstRead* label(const Bitmap& b, OwnedRects& rects) {
  int32_t count = 0;
  // The list is complete when this returns. A call may therefore pass label(b, rects) and
  // &rects.list together: whichever argument is evaluated first, the callee sees the filled list.
  return RstGetLabelRectInfo::create(source1(b), 255, &count, &rects.list);
}

// The label image with every label v replaced by table[v].
std::vector<uint32_t> mapped(const std::vector<uint32_t>& image,
                             const std::vector<uint32_t>& table) {
  std::vector<uint32_t> out = image;
  // Each v must be below table.size(), so a table needs one element per label plus one for the
  // background.
  for (uint32_t& v : out) v = table[v];
  return out;
}

// Areas 50, 5 and 80 for labels 1, 2 and 3.
Bitmap three_areas() {
  // The corners given to fill are inclusive. Row 5 and columns 10 and 11 stay blank, which keeps
  // the three shapes apart as separate labels.
  Bitmap b = Bitmap::blank(20, 14);
  b.fill(0, 0, 9, 4);    // 10 x 5
  b.fill(12, 0, 16, 0);  // 5 x 1
  b.fill(0, 6, 9, 13);   // 10 x 8
  return b;
}

TEST(RstRemoveArea, RemovesByLimitsOrZeroedEntries) {
  const Bitmap b = three_areas();
  const Labels ref = flood_fill(b);
  // The tables below are written for this numbering: three labels, with the 5-pixel run as number
  // 2.
  ASSERT_EQ(ref.count, 3u);
  ASSERT_EQ(ref.rects[2].area, 5u);
  const struct {
    const char* name;
    bool limits;
    bool renumber;
    // 0 means that nothing is zeroed by the caller, which works because no case zeroes the
    // background entry.
    uint32_t zeroed;  // entry the caller zeroes (second form)
    std::vector<uint32_t> table;
    // Entry 0 differs between the forms: the limits also apply to the background entry and zero it
    // here, while the second form leaves it as it came.
    std::vector<RstLabelRect> rects;  // the list afterwards
  } cases[] = {
      {"limits (10, 1, 1)",
       true,
       false,
       0,
       {0, 1, 0, 3},
       {kZero, ref.rects[1], kZero, ref.rects[3]}},
      {"limits (10, 1, 1), renumbered",
       true,
       true,
       0,
       {0, 1, 0, 2},
       {kZero, ref.rects[1], ref.rects[3]}},
      {"entry 3 zeroed",
       false,
       false,
       3,
       {0, 1, 2, 0},
       {ref.rects[0], ref.rects[1], ref.rects[2], kZero}},
      {"entry 1 zeroed, renumbered",
       false,
       true,
       1,
       {0, 0, 1, 2},
       {ref.rects[0], ref.rects[2], ref.rects[3]}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OwnedRects rects;
    RstRead* labels = label(b, rects);
    ASSERT_NE(labels, nullptr);
    // This has to come before the create, which builds its table from the list before it returns;
    // zeroing an entry later would not change the image.
    if (c.zeroed) *rects.list[c.zeroed] = kZero;
    std::unique_ptr<RstRead, RstEnd> node(
        c.limits ? RstRemoveArea::create(labels, &rects.list, {10, 1, 1}, c.renumber, nullptr)
                 : RstRemoveArea::create(labels, &rects.list, c.renumber, nullptr));
    ASSERT_TRUE(node);
    // The list is final when the create returns.
    EXPECT_EQ(rects.values(), c.rects);
    // With entry 1 zeroed and renumbering, table {0, 0, 1, 2} turns old label 2 into 1 and old
    // label 3 into 2, matching the positions to which their entries moved.
    EXPECT_EQ(read_label_image(node.get(), b.width), mapped(ref.image, c.table));
    const RstHeader h(*node);
    EXPECT_EQ(h.bits_per_sample, 32u);
    EXPECT_EQ(h.color_type, RstColorType::unknown());
    EXPECT_EQ(node->line_bytes(), b.width * 4);
  }
}

TEST(RstRemoveArea, LimitsOnWidthAndHeight) {
  // Label 1: 10 x 5, label 2: 5 x 1, label 3: 10 x 8. Width below 6 drops
  // label 2; height below 6 drops labels 1 and 2.
  const Bitmap b = three_areas();
  const Labels ref = flood_fill(b);
  const struct {
    // Each case sets at most one limit. A limit of 0 removes nothing, since no unsigned size is
    // below 0, so the last case must return the image unchanged.
    RstRemoveArea::Limits limits;
    std::vector<uint32_t> table;
  } cases[] = {{{0, 6, 0}, {0, 1, 0, 3}}, {{0, 0, 6}, {0, 0, 0, 3}}, {{0, 0, 0}, {0, 1, 2, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limits.width) + " " + std::to_string(c.limits.height));
    // The create zeroes entries in the list it is given, so each case labels the bitmap afresh.
    OwnedRects rects;
    std::unique_ptr<RstRead, RstEnd> node(
        RstRemoveArea::create(label(b, rects), &rects.list, c.limits, false, nullptr));
    ASSERT_TRUE(node);
    EXPECT_EQ(read_label_image(node.get(), b.width), mapped(ref.image, c.table));
  }
}

TEST(RstRemoveArea, ARangeLimitsTheRewritingToItsColumns) {
  const Bitmap b = three_areas();
  const Labels ref = flood_fill(b);
  RstRectangleRange range(b.width, b.height);
  ASSERT_TRUE(range.valid());
  // Rows 0 and 13 stay outside the range. Label 2 lies wholly in row 0, so it remains in the image
  // although its entry is zeroed; label 1 is cleared just in rows 1 to 4, columns 3 to 9.
  range.set_rows(1, 12);
  for (uint32_t y = 0; y < b.height; ++y) range.set_columns(y, 3, 13);
  range.set_columns(6, 5, 2);     // covers nothing
  range.set_columns(7, 8, 1000);  // cut at the width
  OwnedRects rects;
  std::unique_ptr<RstRead, RstEnd> node(
      RstRemoveArea::create(label(b, rects), &rects.list, {60, 1, 1}, false, &range));
  ASSERT_TRUE(node);
  // Labels 1 and 2 go (areas 50 and 5), label 3 stays; only inside the range.
  std::vector<uint32_t> want = ref.image;
  for (uint32_t y = 1; y <= 12; ++y) {
    // Both columns are inclusive, as in set_columns, so a full row of the range spans 11 pixels.
    uint32_t first = 3, last = 13;
    if (y == 6) continue;
    if (y == 7) first = 8, last = b.width - 1;
    for (uint32_t x = first; x <= last; ++x) {
      uint32_t& v = want[y * b.width + x];
      if (v == 1 || v == 2) v = 0;
    }
  }
  EXPECT_EQ(read_label_image(node.get(), b.width), want);
  // Skip and reset.
  node->reset();
  // After the reset and a skip of two, the next read must deliver row 2. That makes three rows
  // consumed, so the oversized skip below returns the 11 that remain of 14.
  EXPECT_EQ(node->skip(2), 2u);
  std::vector<uint32_t> line(b.width);
  ASSERT_EQ(node->read(line.data()), b.width * 4);
  EXPECT_EQ(line, std::vector<uint32_t>(want.begin() + 2 * b.width, want.begin() + 3 * b.width));
  EXPECT_EQ(node->skip(100), b.height - 3);
  EXPECT_EQ(node->read(line.data()), 0u);
}

TEST(RstRemoveThinLine, RemovesLabelsWithoutASolidBlock) {
  // Width 50 (e = 25): the 1000 x 30 bar leaves no room for 51 rows, the
  // filled 100 x 100 square holds a block.
  Bitmap big = Bitmap::blank(1000, 135);
  big.fill(0, 0, 999, 29);
  big.fill(0, 35, 99, 134);
  // Width 1 (e = 0): one pixel high or wide goes, the rest stays.
  const Bitmap small = Bitmap::from_text({
      "#####....#",
      ".........#",
      "..##.....#",
      "..##..#...",
      ".......#..",
      "#.......#.",
  });
  // With e = 25 the bar fails on height, as 0 + 25 < 29 - 25 is false, while the square passes
  // with 60 < 109 and 25 < 74. With e = 0 a block has no columns to check, so a box more than one
  // pixel wide and high is enough: the diagonal, with columns 6 to 8 and rows 3 to 5, is kept.
  const struct {
    const char* name;
    const Bitmap* bitmap;
    uint32_t width;
    bool renumber;
    std::vector<uint32_t> table;
  } cases[] = {
      {"a bar and a square at width 50", &big, 50, false, {0, 0, 2}},
      {"a bar and a square at width 50, renumbered", &big, 50, true, {0, 0, 1}},
      // Labels: 1 the top row run, 2 the right column, 3 the 2 x 2 block, 4
      // the diagonal, 5 the single pixel.
      {"thin shapes at width 1", &small, 1, false, {0, 0, 0, 3, 4, 0}},
      {"thin shapes at width 1, renumbered", &small, 1, true, {0, 0, 0, 1, 2, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Labels ref = flood_fill(*c.bitmap);
    // One table element per label plus the background; the loops below index the table up to
    // ref.count.
    ASSERT_EQ(ref.count + 1, c.table.size());
    // The reference labels as a logged source, and their list.
    OwnedRects rects;
    // The records are allocated singly because the create may free some of them and OwnedRects
    // frees the others.
    for (const RstLabelRect& r : ref.rects) rects.list.push_back(new RstLabelRect(r));
    RstTestLog log;
    std::unique_ptr<RstRead, RstEnd> node(RstRemoveThinLine::create(
        label_image_source(c.bitmap->width, ref.image, &log), &rects.list, c.width, c.renumber));
    ASSERT_TRUE(node);
    std::vector<RstLabelRect> want_rects;
    // Survivors close up behind the zeroed background entry. For the small image this gives three
    // entries: zero, old entry 3 and old entry 4.
    if (c.renumber) {
      want_rects.push_back(kZero);
      for (uint32_t v = 1; v <= ref.count; ++v) {
        if (c.table[v]) want_rects.push_back(ref.rects[v]);
      }
    } else {
      // The table holds 0 for the background too, so entry 0 is expected to be zeroed along with
      // those of the removed labels.
      for (uint32_t v = 0; v <= ref.count; ++v)
        want_rects.push_back(c.table[v] ? ref.rects[v] : kZero);
    }
    EXPECT_EQ(rects.values(), want_rects);
    // The input goes at the first read.
    EXPECT_TRUE(log.deleted().empty());
    EXPECT_EQ(read_label_image(node.get(), c.bitmap->width), mapped(ref.image, c.table));
    EXPECT_EQ(log.deleted().size(), 1u);
    // The input has been ended by now, so the rows after a reset can come just from the node's own
    // store.
    node->reset();
    EXPECT_EQ(node->skip(3), 3u);
    std::vector<uint32_t> line(c.bitmap->width);
    ASSERT_EQ(node->read(line.data()), c.bitmap->width * 4);
    EXPECT_EQ(line[0], c.table[ref.image[3 * c.bitmap->width]]);
  }
}

// Whether label k holds a block for half width e: the search over every
// centre of its box.
bool naive_block(const Labels& ref, uint32_t width, uint32_t k, int64_t e) {
  const RstLabelRect& r = ref.rects[k];
  // Signed 64-bit values keep x1 - e from wrapping when the box is smaller than e: x1 = 2 with e =
  // 7 must give -5, not a huge number that would pass the test below.
  const int64_t x0 = r.x0, x1 = r.x1, y0 = r.y0, y1 = r.y1;
  if (!(x0 + e < x1 - e && y0 + e < y1 - e)) return false;
  // The centre stays e inside the box on both sides, so the rows and columns tested below never
  // leave the box, nor therefore the image.
  for (int64_t cy = y0 + e; cy <= y1 - e; ++cy) {
    for (int64_t cx = x0 + e; cx <= x1 - e; ++cx) {
      bool all = true;
      for (int64_t y = cy - e; y <= cy + e && all; ++y) {
        // The block is 2e + 1 rows high but 2e columns wide: e = 2 tests 5 rows of 4 pixels. With
        // e = 0 this loop does not run and the first centre succeeds.
        for (int64_t x = cx - e; x <= cx + e - 1 && all; ++x) {
          all = ref.image[static_cast<uint64_t>(y * width + x)] == k;
        }
      }
      if (all) return true;
    }
  }
  return false;
}

// The node's own search is compared with the exhaustive one on irregular shapes. This relies on
// flood_fill and the labelling node numbering the labels alike, as the entries are compared by
// number.
TEST(RstRemoveThinLine, BlockSearchEqualsASearchOverEveryCentre) {
  const uint32_t width = 90, height = 70;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    // Blobs: random filled rectangles of many sizes over sparse noise.
    std::mt19937 rng(seed);
    Bitmap b = Bitmap::random(width, height, 4, seed);
    for (int i = 0; i < 25; ++i) {
      const uint32_t x = rng() % width, y = rng() % height;
      // Rectangles of up to 16 pixels a side may overlap and merge, giving blobs with uneven
      // outlines whose block need not lie at the middle of the box.
      b.fill(x, y, x + rng() % 16, y + rng() % 16);
    }
    const Labels ref = flood_fill(b);
    // These widths give e = 0, 1, 1, 2, 3, 4 and 7. Odd widths round down, so 2 and 3 must remove
    // the same labels.
    for (uint32_t line_width : {1u, 2u, 3u, 4u, 6u, 9u, 14u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " width " + std::to_string(line_width));
      std::vector<uint32_t> table(ref.count + 1, 0);
      for (uint32_t k = 1; k <= ref.count; ++k) {
        if (naive_block(ref, width, k, line_width / 2)) table[k] = k;
      }
      OwnedRects rects;
      std::unique_ptr<RstRead, RstEnd> node(
          RstRemoveThinLine::create(label(b, rects), &rects.list, line_width, false));
      ASSERT_TRUE(node);
      for (uint32_t k = 1; k <= ref.count; ++k) {
        // Index k still belongs to label k because this create does not renumber.
        EXPECT_EQ(rects.list[k]->removed(), table[k] == 0) << "label " << k;
      }
      EXPECT_EQ(read_label_image(node.get(), width), mapped(ref.image, table));
    }
  }
}

TEST(RstRemoveLabel, ALabelBeyondTheListIsABadLink) {
  // Labels 0 .. 2 have entries; the image also holds 3.
  const std::vector<std::vector<uint32_t>> rows = {{1, 1, 0, 2}, {0, 3, 0, 2}, {1, 0, 0, 0}};
  for (bool thin : {false, true}) {
    SCOPED_TRACE(thin ? "thin lines" : "area");
    RstTestReportScope reports;
    RstTestLog log;
    // Label 3 equals the size of the list, the smallest value that is out of bounds, and first
    // appears in the second row.
    RstTestSource* labels = labels_source(4, rows, &log);
    OwnedRects rects;
    rects.list = {new RstLabelRect(RstLabelRect::initial(4, 3)), new RstLabelRect{0, 1, 0, 2, 3},
                  new RstLabelRect{3, 3, 0, 1, 2}};
    // The thin-line create reads the whole image before it returns, so the bad label makes the
    // create itself fail. The input then still belongs to the caller, who has to end it.
    if (thin) {
      EXPECT_EQ(RstRemoveThinLine::create(labels, &rects.list, 1, false), nullptr);
      EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRemoveThinLine::make_check()"));
      EXPECT_EQ(reports.errors().size(), 1u);
      EXPECT_TRUE(log.deleted().empty());
      labels->end();
      continue;
    }
    std::unique_ptr<RstRead, RstEnd> node(
        RstRemoveArea::create(labels, &rects.list, {1, 1, 1}, false, nullptr));
    ASSERT_TRUE(node);
    std::vector<uint32_t> line(4);
    EXPECT_EQ(node->read(line.data()), 16u);
    EXPECT_EQ(node->read(line.data()), 0u);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRemoveArea::read()"));
    // Reported once; the image has ended.
    EXPECT_EQ(node->read(line.data()), 0u);
    // Skipping is refused as well once the image has ended, and neither this nor the repeated
    // reads add a second report.
    EXPECT_EQ(node->skip(1), 0u);
    EXPECT_EQ(reports.errors().size(), 1u);
  }
}

TEST(RstRemoveLabel, CreatesRefuseUnsuitableArguments) {
  const struct {
    const char* name;
    RstHeader header;
    size_t entries;
    bool null_entry;
    uint32_t width;  // of the thin lines
    // Faults in the list give the argument code, faults in the input's header the link code.
    int code;
  } cases[] = {
      {"one entry", RstHeader(4, 2, 32, 1, 0, RstColorType::unknown()), 1, false, 2,
       RST_STATUS_BAD_ARGUMENT},
      {"a null entry", RstHeader(4, 2, 32, 1, 0, RstColorType::unknown()), 3, true, 2,
       RST_STATUS_BAD_ARGUMENT},
      {"8-bit", RstHeader(4, 2, 8, 1, 0, RstColorType::unknown()), 2, false, 2,
       RST_STATUS_BAD_LINK},
      {"gray", RstHeader(4, 2, 32, 1, 0, RstColorType::gray()), 2, false, 2, RST_STATUS_BAD_LINK},
      {"run-length lines",
       RstHeader(4, 2, 32, 1, RstEncodeType::kRunLengthN, RstColorType::unknown()), 2, false, 2,
       RST_STATUS_BAD_LINK},
      {"empty", RstHeader(0, 2, 32, 1, 0, RstColorType::unknown()), 2, false, 2,
       RST_STATUS_BAD_LINK},
  };
  for (const auto& c : cases) {
    // Form 0 removes by limits, form 1 by zeroed entries and form 2 removes thin lines; all three
    // share the same refusals and differ in the reported name.
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(std::string(c.name) + " form " + std::to_string(form));
      RstTestReportScope reports;
      RstTestLog log;
      RstRead* input = bare_source(c.header, &log);
      OwnedRects rects;
      for (size_t i = 0; i < c.entries; ++i) {
        rects.list.push_back(c.null_entry && i == 1 ? nullptr : new RstLabelRect(kZero));
      }
      RstRead* node = form == 0
                          ? RstRemoveArea::create(input, &rects.list, {1, 1, 1}, false, nullptr)
                      : form == 1 ? RstRemoveArea::create(input, &rects.list, true, nullptr)
                                  : RstRemoveThinLine::create(input, &rects.list, c.width, false);
      EXPECT_EQ(node, nullptr);
      EXPECT_TRUE(reports.has_error(
          c.code, form == 2 ? "RstRemoveThinLine::create()" : "RstRemoveArea::create()"));
      EXPECT_TRUE(log.deleted().empty());
      // A refused create leaves its input alive, so it is ended here.
      input->end();
    }
  }
  RstTestReportScope reports;
  OwnedRects rects;
  rects.list = {new RstLabelRect(kZero), new RstLabelRect(kZero)};
  EXPECT_EQ(RstRemoveArea::create(nullptr, &rects.list, false, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRemoveArea::create()"));
  // One source serves both refusals below, since neither takes it over, and is ended once
  // afterwards.
  RstRead* labels = labels_source(2, {{0, 0}});
  EXPECT_EQ(RstRemoveThinLine::create(labels, &rects.list, 0, false), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRemoveThinLine::create()"));
  EXPECT_EQ(RstRemoveArea::create(labels, nullptr, false, nullptr), nullptr);
  labels->end();
}

}  // namespace
