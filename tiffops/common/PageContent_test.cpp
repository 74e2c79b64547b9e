// Where a page has ink: the content box in both modes over one table of
// pages, the union of two boxes, and the blank-page test on files.
#include "tiffops/common/PageContent.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "tiffops/common/testing/PageTestKit.h"

namespace {

using page_test::random_page;

// A white PBM with the listed pixels black.
RstTestPnm page_with(uint32_t width, uint32_t height,
                     const std::vector<std::pair<uint32_t, uint32_t>>& ink) {
  RstTestPnm p = RstTestPnm::pbm(width, {});
  p.height = height;
  p.rows.assign(height, RstTestPnm::Row(p.row_bytes(), 0));
  for (auto [x, y] : ink) p.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
  return p;
}

struct BoxCase {
  std::string name;
  uint32_t width, height;
  std::vector<std::pair<uint32_t, uint32_t>> ink;
  int mode;
  bool found;
  ContentBox box;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

class ContentBoxTable : public ::testing::TestWithParam<BoxCase> {};

TEST_P(ContentBoxTable, BoxOfTheInk) {
  const BoxCase& c = GetParam();
  RstRead* node = page_with(c.width, c.height, c.ink).source();
  ContentBox box{-1, -1, -1, -1};
  EXPECT_EQ(GetContentBox(node, c.mode, box), c.found);
  node->end();
  EXPECT_EQ(box.left, c.box.left);
  EXPECT_EQ(box.top, c.box.top);
  EXPECT_EQ(box.right, c.box.right);
  EXPECT_EQ(box.bottom, c.box.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ContentBoxTable,
    ::testing::Values(
        // One black pixel at column 9 of a 100-pixel line (13 line bytes).
        BoxCase{"column9_rows_only", 100, 20, {{9, 5}}, 1, true, {0, 5, 104, 6}},
        BoxCase{"column9_rows_and_columns", 100, 20, {{9, 5}}, 2, true, {8, 5, 16, 6}},
        BoxCase{"column9_other_mode", 100, 20, {{9, 5}}, 0, true, {8, 5, 16, 6}},
        // Ink in the last line reaches the bottom.
        BoxCase{"last_line", 100, 20, {{99, 19}}, 2, true, {96, 19, 104, 20}},
        BoxCase{"last_line_rows", 100, 20, {{0, 19}}, 1, true, {0, 19, 104, 20}},
        // White images: false, the box spans the image.
        BoxCase{"white", 100, 20, {}, 2, false, {0, 0, 104, 20}},
        BoxCase{"white_rows", 64, 3, {}, 1, false, {0, 0, 64, 3}},
        // Later lines widen the box on both sides; blank lines between count
        // only up to the last line with ink.
        BoxCase{"spread",
                200,
                50,
                {{80, 10}, {17, 30}, {150, 12}, {90, 40}},
                2,
                true,
                {16, 10, 152, 41}},
        BoxCase{"spread_rows",
                200,
                50,
                {{80, 10}, {17, 30}, {150, 12}, {90, 40}},
                1,
                true,
                {0, 10, 200, 41}},
        // Ink inside the columns found so far still moves the last line.
        BoxCase{"inside", 64, 10, {{0, 1}, {63, 1}, {30, 8}}, 2, true, {0, 1, 64, 9}},
        BoxCase{"first_line_one_pixel", 1, 1, {{0, 0}}, 2, true, {0, 0, 8, 1}}),
    [](const auto& info) { return info.param.name; });

TEST(UnionContentBox, UnionOfTheBoxesThatExist) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> a, b;
    bool found;
    ContentBox box;
  };
  const Case cases[] = {
      {{}, {}, false, {0, 0, 0, 0}},
      {{{40, 3}}, {}, true, {40, 3, 48, 4}},
      {{}, {{9, 7}}, true, {8, 7, 16, 8}},
      {{{40, 3}}, {{9, 7}}, true, {8, 3, 48, 8}},
      {{{9, 7}, {70, 9}}, {{40, 3}}, true, {8, 3, 72, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.right);
    RstRead* a = page_with(80, 12, c.a).source();
    RstRead* b = page_with(80, 12, c.b).source();
    ContentBox box{5, 5, 5, 5};
    EXPECT_EQ(UnionContentBox(a, b, 2, box), c.found);
    a->end();
    b->end();
    EXPECT_EQ(box.left, c.box.left);
    EXPECT_EQ(box.top, c.box.top);
    EXPECT_EQ(box.right, c.box.right);
    EXPECT_EQ(box.bottom, c.box.bottom);
  }
}

TEST(ContentBox, RefusesWhatIsNoRawImage) {
  ContentBox box;
  EXPECT_THROW(GetContentBox(nullptr, 2, box), RstStatus);
}

TEST(TIFFHasContent, InkAnywhereOnPageOne) {
  RstTestTempDir dir;
  struct Case {
    std::string name;
    RstTestPnm page;
    bool ink;
  };
  const Case cases[] = {
      {"white", page_with(100, 30, {}), false},
      {"first_pixel", page_with(100, 30, {{0, 0}}), true},
      {"last_pixel", page_with(100, 30, {{99, 29}}), true},
      {"random", random_page(33, 9, 4), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.path(c.name + ".tif");
    page_test::write_tiff(c.page, path);
    EXPECT_EQ(TIFFHasContent(path.c_str()), c.ink);
  }
  EXPECT_FALSE(TIFFHasContent(dir.path("missing.tif").c_str()));
  EXPECT_FALSE(TIFFHasContent(nullptr));
  // Data that is no image is not taken as blank: the reader reports it.
  const std::string junk = dir.write_file("junk.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 200});
  EXPECT_THROW(TIFFHasContent(junk.c_str()), RstStatus);
}

}  // namespace
