#include "raster/geometry/RstLCAI_Repair.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/geometry/RstLCAIRampTables.h"
#include "raster/geometry/RstLCAITestKit.h"

namespace {

using lcai_test::Image;

const lcai_test::Maker kRepair = [](RstRead* n) { return RstLCAI_Repair::create(n); };

// Every pixel as a 2 x 2 block.
Image doubled(const Image& image) {
  Image out;
  for (const auto& row : image) {
    std::vector<uint8_t> line;
    for (uint8_t v : row) {
      line.push_back(v);
      line.push_back(v);
    }
    out.push_back(line);
    out.push_back(line);
  }
  return out;
}

TEST(RstLCAIRampTables, Values) {
  const RstLCAIRampTables& t = RstLCAIRampTables::get();
  const uint8_t l7[] = {36, 72, 109, 145, 182, 218};
  for (int j = 1; j <= 6; ++j) EXPECT_EQ(t.low[7][j], l7[j - 1]) << j;
  for (int j = 0; j <= 15; ++j) EXPECT_EQ(t.high[15][j], 255 - 17 * j) << j;
  const uint8_t ql4[] = {102, 57, 25, 6};
  const uint8_t qh4[] = {153, 197, 229, 248};
  for (int j = 0; j < 4; ++j) {
    EXPECT_EQ(t.qlow[4][j], ql4[j]) << j;
    EXPECT_EQ(t.qhigh[4][j], qh4[j]) << j;
  }
  EXPECT_EQ(t.qlow[1][0], 63);
  EXPECT_EQ(t.qhigh[1][0], 191);
  // One set of tables for the process.
  EXPECT_EQ(&RstLCAIRampTables::get(), &t);
}

TEST(RstLCAI_Repair, ImagesWithoutStepsComeOutDoubled) {
  struct Case {
    uint32_t w, h;
    uint32_t x, y, rw, rh;  // rectangle of 0 on 255; rw 0: none
  };
  const Case cases[] = {
      {32, 32, 0, 0, 0, 0},     {45, 70, 0, 0, 0, 0},  {40, 40, 10, 12, 2, 2},
      {40, 40, 3, 3, 30, 20},   {64, 48, 20, 5, 7, 2}, {50, 80, 2, 2, 2, 70},
      {33, 100, 5, 60, 20, 35},
  };
  for (const Case& c : cases) {
    for (uint8_t ink : {uint8_t{0}, uint8_t{255}}) {
      SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " rect " << c.x << "," << c.y << " "
                                      << c.rw << "x" << c.rh << " ink " << int{ink});
      Image image = lcai_test::flat(c.w, c.h, static_cast<uint8_t>(255 - ink));
      for (uint32_t y = c.y; y < c.y + c.rh; ++y) {
        for (uint32_t x = c.x; x < c.x + c.rw; ++x) image[y][x] = ink;
      }
      EXPECT_EQ(lcai_test::run(image, kRepair), doubled(image));
    }
  }
}

// A long horizontal edge with one step: above 255, below 0, and in row r the
// pixels up to column c are 0 and from c + 1 on 255. The two lines of row r
// get linear ramps of 15 on either side of the step.
TEST(RstLCAI_Repair, OneStepOfALongEdgeGetsRamps) {
  struct Case {
    uint32_t w, h, c, r;
  };
  for (const Case& e : {Case{64, 40, 30, 20}, Case{70, 64, 20, 45}, Case{48, 32, 17, 5}}) {
    SCOPED_TRACE(testing::Message() << e.w << "x" << e.h << " step " << e.c << "," << e.r);
    Image image = lcai_test::flat(e.w, e.h, 255);
    for (uint32_t y = e.r + 1; y < e.h; ++y) image[y].assign(e.w, 0);
    for (uint32_t x = 0; x <= e.c; ++x) image[e.r][x] = 0;
    Image want = doubled(image);
    for (uint32_t j = 1; j <= 14; ++j) {
      want[2 * e.r + 1][2 * e.c + 1 + j] = static_cast<uint8_t>(17 * j);
      want[2 * e.r][2 * e.c + 2 - j] = static_cast<uint8_t>(255 - 17 * j);
    }
    EXPECT_EQ(lcai_test::run(image, kRepair), want);
  }
}

TEST(RstLCAI_Repair, CreateChecks) {
  RstTestReportScope reports;
  EXPECT_EQ(RstLCAI_Repair::create(nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstLCAI_Repair::create()"));
  struct Case {
    const char* name;
    RstHeader header;
  };
  const Case cases[] = {
      {"width 31", RstHeader(31, 40, 8, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"height 31", RstHeader(40, 31, 8, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"1 bit", RstHeader(64, 64, 1, 1, RstEncodeType::kRaw, RstColorType::gray())},
      {"3 samples", RstHeader(40, 40, 8, 3, RstEncodeType::kRaw, RstColorType::rgb())},
      {"colour map", RstHeader(40, 40, 8, 1, RstEncodeType::kRaw, RstColorType::gray(),
                               CountedPointer<RstColormap>(new RstColormap(8, 1, 2)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstRead* src = RstTestSource::create(c.header);
    EXPECT_EQ(RstLCAI_Repair::create(src), nullptr);
    EXPECT_EQ(reports.last_error(), RST_STATUS_BAD_LINK);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstLCAI_Repair::create()"));
    src->end();
  }
}

// Every size from 32 to 70 both ways, random 0/255 pixels (steps, corners and
// bands everywhere, bottom rows included): 2w x 2h lines of 0 to 255, each
// input line read once; the sanitizers watch the windows.
TEST(RstLCAI_Repair, RandomImagesOfEverySize) {
  for (uint32_t h = 32; h <= 70; ++h) {
    for (uint32_t w = 32; w <= 70; ++w) {
      const Image image = lcai_test::random_binary(w, h, h * 1000 + w);
      RstTestSource* src = lcai_test::source(image);
      RstRead* node = RstLCAI_Repair::create(src);
      ASSERT_NE(node, nullptr);
      const RstHeader out_header(*node);
      ASSERT_EQ(out_header.width, 2 * w);
      ASSERT_EQ(out_header.height, 2 * h);
      const auto out = rst_test_read_all(node);
      ASSERT_EQ(out.size(), 2 * h) << w << "x" << h;
      for (const auto& line : out) ASSERT_EQ(line.size(), 2 * w);
      EXPECT_EQ(src->reads(), h) << w << "x" << h;
      node->end();
    }
  }
}

// Content kept 16 pixels or more from every border: moving it by (dx, dy)
// moves the output by (2dx, 2dy).
TEST(RstLCAI_Repair, MovingTheContentMovesTheOutput) {
  constexpr uint32_t kW = 90, kH = 84, kCw = 40, kCh = 36;
  Image content = lcai_test::random_binary(kCw, kCh, 77);
  // Larger shapes as well as single pixels: a disc and a diagonal bar.
  for (uint32_t y = 0; y < kCh; ++y) {
    for (uint32_t x = 0; x < kCw; ++x) {
      const int dx = static_cast<int>(x) - 12, dy = static_cast<int>(y) - 12;
      if (dx * dx + dy * dy < 90) content[y][x] = 0;
      if (x + 20 > y && x < y + 4 && y > 18) content[y][x] = 0;
    }
  }
  auto place = [&](uint32_t ox, uint32_t oy) {
    Image image = lcai_test::flat(kW, kH, 255);
    for (uint32_t y = 0; y < kCh; ++y) {
      for (uint32_t x = 0; x < kCw; ++x) image[oy + y][ox + x] = content[y][x];
    }
    return lcai_test::run(image, kRepair);
  };
  const uint32_t base = 16;
  const Image ref = place(base, base);
  ASSERT_EQ(ref.size(), 2 * kH);
  for (auto [ox, oy] : {std::pair{17u, 16u}, std::pair{16u, 19u}, std::pair{kW - kCw - 16, 16u},
                        std::pair{16u, kH - kCh - 16}, std::pair{kW - kCw - 16, kH - kCh - 16},
                        std::pair{25u, 21u}}) {
    SCOPED_TRACE(testing::Message() << "at " << ox << "," << oy);
    const Image moved = place(ox, oy);
    ASSERT_EQ(moved.size(), 2 * kH);
    for (uint32_t y = 0; y < 2 * kCh + 2 * base - 4; ++y) {
      for (uint32_t x = 0; x < 2 * kCw + 2 * base - 4; ++x) {
        // The output around the content, 28 pixels beyond it on every side.
        const uint32_t ry = y + 4, rx = x + 4;
        ASSERT_EQ(moved[ry + 2 * (oy - base)][rx + 2 * (ox - base)], ref[ry][rx])
            << "output " << rx << "," << ry;
      }
    }
  }
}

// Below the image the window presents the last line again: the output of an
// image equals the top of the output of the same image continued by copies
// of its last line.
TEST(RstLCAI_Repair, BelowTheImageTheLastLineRepeats) {
  for (auto [w, h] : {std::pair{40u, 48u}, std::pair{57u, 50u}, std::pair{64u, 70u}}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << w << "x" << h << " seed " << seed);
      const Image image = lcai_test::random_binary(w, h, seed * 7 + w);
      Image longer = image;
      for (int i = 0; i < 20; ++i) longer.push_back(image.back());
      const Image out = lcai_test::run(image, kRepair);
      Image top = lcai_test::run(longer, kRepair);
      top.resize(2 * h);
      EXPECT_EQ(out, top);
    }
  }
}

// Long 45-degree staircases, the longest bands there are: their last tests
// look one row below the input window (the window then shows its last row
// again). Staircases going down to the left and to the right, ink on either
// side, at several heights in the image.
TEST(RstLCAI_Repair, LongDiagonalBands) {
  constexpr int kW = 64, kH = 80, kC = 40;
  for (int r : {18, 30, 50}) {
    for (bool left : {true, false}) {
      for (uint8_t ink : {uint8_t{0}, uint8_t{255}}) {
        SCOPED_TRACE(testing::Message()
                     << "row " << r << (left ? " left" : " right") << " ink " << int{ink});
        Image image = lcai_test::flat(kW, kH, static_cast<uint8_t>(255 - ink));
        for (int y = 0; y < kH; ++y) {
          // The edge: two rows straight at column kC, 45 degrees above and
          // for 15 rows below, then one column further on, down to column 2.
          int b = y < r - 1 ? kC + (r - 1 - y) : y <= r ? kC : kC - (y - r);
          if (y >= r + 15) b = std::max(b - 1, 2);
          for (int x = 0; x < kW; ++x) {
            const int at = left ? x : kW - 1 - x;
            if (at <= b) image[y][x] = ink;
          }
        }
        const Image out = lcai_test::run(image, kRepair);
        ASSERT_EQ(out.size(), 2u * kH);
        EXPECT_NE(out, doubled(image));
        // Greys only along the edge: every row of the output keeps plain
        // ink and paper away from it.
        for (int y = 0; y < 2 * kH; ++y) {
          EXPECT_EQ(out[y][left ? 0 : 2 * kW - 1], ink);
        }
      }
    }
  }
}

// The ramps run between the two values of each step whichever value is 0:
// swapping 0 and 255 swaps the output, up to the truncation of the tables
// (255 - L[n][j] and H[n][j] may differ by 1).
TEST(RstLCAI_Repair, SwappingTheValuesSwapsTheOutput) {
  auto invert = [](Image image) {
    for (auto& row : image) {
      for (auto& v : row) v = static_cast<uint8_t>(255 - v);
    }
    return image;
  };
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    const uint32_t w = 32 + seed * 3, h = 70 - seed * 2;
    SCOPED_TRACE(testing::Message() << w << "x" << h << " seed " << seed);
    // Blocks of 1 to 4 pixels, so that long edges, staircases and corners
    // all occur.
    Image image = lcai_test::flat(w, h, 255);
    const Image cells = lcai_test::random_binary(w, h, seed);
    const uint32_t cell = 1 + seed % 4;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) image[y][x] = cells[y / cell][x / cell];
    }
    const Image out = invert(lcai_test::run(image, kRepair));
    const Image swapped = lcai_test::run(invert(image), kRepair);
    ASSERT_EQ(out.size(), swapped.size());
    for (uint32_t y = 0; y < out.size(); ++y) {
      for (uint32_t x = 0; x < out[y].size(); ++x) {
        ASSERT_NEAR(out[y][x], swapped[y][x], 1) << x << "," << y;
      }
    }
  }
}

TEST(RstLCAI_Repair, SkipAndReset) {
  lcai_test::expect_skip_and_reset(lcai_test::random_binary(37, 41, 5), kRepair);
}

TEST(RstLCAI_Repair, ShortInputEndsTheOutput) {
  for (uint32_t lines : {10u, 40u}) {
    SCOPED_TRACE(lines);
    RstTestSource::Config config;
    config.header = RstHeader(40, 60, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
    config.lines = lcai_test::random_binary(40, lines, 4);
    RstRead* node = RstLCAI_Repair::create(RstTestSource::create(std::move(config)));
    ASSERT_NE(node, nullptr);
    // The first read needs 32 lines; each later even line one more.
    EXPECT_EQ(lcai_test::drain(node).size(), lines < 32 ? 0u : 2u * (lines - 31));
  }
}

}  // namespace
