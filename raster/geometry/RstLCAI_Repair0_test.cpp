#include "raster/geometry/RstLCAI_Repair0.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstLCAITestKit.h"

namespace {

using lcai_test::Image;

lcai_test::Maker repair0(int32_t level) {
  return [level](RstRead* n) { return RstLCAI_Repair0::create(n, level); };
}

TEST(RstLCAI_Repair0, LevelZeroOrBelowCopies) {
  for (int32_t level : {0, -1, -100}) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " seed " << seed);
      const Image image =
          seed == 1 ? lcai_test::random_binary(23, 17, seed) : lcai_test::random_grey(23, 17, seed);
      EXPECT_EQ(lcai_test::run(image, repair0(level)), image);
    }
  }
}

// A lone 0 inside 255 is an isolated pixel for levels 2 and 3 and takes the
// value above it, on lines 2 to height - 3; level 1 keeps it (it is neither a
// notch nor a bump of a straight edge). Line 1 is never the lower line of a
// correction, and corrections of line height - 2 are not applied.
TEST(RstLCAI_Repair0, IsolatedPixel) {
  constexpr uint32_t kW = 12, kH = 10;
  struct Case {
    int32_t level;
    uint32_t line;
    bool removed;
  };
  const Case cases[] = {
      {2, 2, true},       {2, 5, true},       {2, kH - 3, true}, {3, 4, true},  {2, 1, false},
      {2, kH - 2, false}, {3, kH - 2, false}, {1, 4, false},     {0, 4, false},
  };
  for (const Case& c : cases) {
    for (uint32_t column : {1u, 6u, kW - 3}) {
      SCOPED_TRACE(testing::Message()
                   << "level " << c.level << " line " << c.line << " column " << column);
      Image image = lcai_test::flat(kW, kH, 255);
      image[c.line][column] = 0;
      const Image out = lcai_test::run(image, repair0(c.level));
      EXPECT_EQ(out, c.removed ? lcai_test::flat(kW, kH, 255) : image);
    }
  }
}

// A one-pixel bump on a straight horizontal edge (white above, black below)
// is flattened at levels 1 and 3 and kept at level 2.
TEST(RstLCAI_Repair0, BumpOnAStraightEdge) {
  Image edge = lcai_test::flat(16, 10, 255);
  for (uint32_t y = 5; y < 10; ++y) edge[y].assign(16, 0);
  for (bool up : {true, false}) {
    Image bump = edge;
    if (up) {
      bump[4][7] = 0;  // black pixel sticking up into the white
    } else {
      bump[5][7] = 255;  // white pixel biting down into the black
    }
    for (int32_t level : {1, 2, 3}) {
      SCOPED_TRACE(testing::Message() << (up ? "up" : "down") << " level " << level);
      EXPECT_EQ(lcai_test::run(bump, repair0(level)), level == 2 ? bump : edge);
    }
  }
}

// A vertical edge (black left of column 6): a one-pixel notch or bump is
// straightened by the edge rules of levels 1, 3 and 4 and kept by level 2; a
// real step of the edge and a notch two pixels long are kept by every level.
TEST(RstLCAI_Repair0, NotchesAndBumpsOfAVerticalEdge) {
  Image edge = lcai_test::flat(12, 10, 255);
  for (auto& row : edge) std::fill(row.begin(), row.begin() + 6, uint8_t{0});
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> flipped;  // (line, column)
    bool straightened;                         // at levels 1, 3 and 4
  };
  const Case cases[] = {
      {"notch", {{4, 5}}, true},
      {"bump", {{4, 6}}, true},
      {"step", {{5, 6}, {6, 6}, {7, 6}, {8, 6}, {9, 6}}, false},
      {"long notch", {{4, 5}, {5, 5}}, false},
  };
  for (const Case& c : cases) {
    Image image = edge;
    for (auto [y, x] : c.flipped) image[y][x] = static_cast<uint8_t>(255 - image[y][x]);
    for (int32_t level : {1, 2, 3, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << " level " << level);
      const bool fixed = c.straightened && level != 2;
      EXPECT_EQ(lcai_test::run(image, repair0(level)), fixed ? edge : image);
    }
  }
}

TEST(RstLCAI_Repair0, FirstLineAndLastTwoNeverChange) {
  for (int32_t level : {1, 2, 3, 4}) {
    for (auto [w, h] : {std::pair{4u, 4u}, std::pair{9u, 5u}, std::pair{40u, 33u}}) {
      SCOPED_TRACE(testing::Message() << "level " << level << " " << w << "x" << h);
      const Image image = lcai_test::random_binary(w, h, level * 100 + w);
      const Image out = lcai_test::run(image, repair0(level));
      ASSERT_EQ(out.size(), h);
      EXPECT_EQ(out[0], image[0]);
      EXPECT_EQ(out[h - 2], image[h - 2]);
      EXPECT_EQ(out[h - 1], image[h - 1]);
      for (const auto& row : out) {
        for (uint8_t v : row) EXPECT_TRUE(v == 0 || v == 255);
      }
    }
  }
}

TEST(RstLCAI_Repair0, CreateChecks) {
  RstTestReportScope reports;
  EXPECT_EQ(RstLCAI_Repair0::create(nullptr, 1), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstLCAI_Repai0r::create()"));
  {
    RstRead* src = lcai_test::source(lcai_test::flat(8, 8, 0));
    EXPECT_EQ(RstLCAI_Repair0::create(src, 5), nullptr);
    EXPECT_EQ(reports.errors().back().text, "RstLCAI_Repai0r::create()");
    src->end();
  }
  {
    RstRead* src =
        RstTestSource::create(RstHeader(8, 8, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()));
    EXPECT_EQ(RstLCAI_Repair0::create(src, 1), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstLCAI_Repair0::create()"));
    src->end();
  }
  for (auto [w, h] : {std::pair{3u, 3u}, std::pair{3u, 50u}, std::pair{50u, 2u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    RstRead* src = lcai_test::source(lcai_test::random_binary(w, h, 9));
    EXPECT_EQ(RstLCAI_Repair0::create(src, 3), src);
    src->end();
  }
}

TEST(RstLCAI_Repair0, SkipAndReset) {
  for (int32_t level : {1, 2, 3, 4}) {
    SCOPED_TRACE(level);
    lcai_test::expect_skip_and_reset(lcai_test::random_binary(21, 14, 11), repair0(level));
  }
}

}  // namespace
