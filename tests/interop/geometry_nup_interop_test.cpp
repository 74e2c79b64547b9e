// N-up composition against a reference built with netpbm: the pages are
// reduced 2:1 by taking the pixel under each target pixel's centre (the odd
// source columns and rows, as the nearest-neighbour scalers sample), turned
// with pamflip where the cells turn them, and laid side by side and on top
// of each other with pamcat. Our sheet must equal that picture bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ToolRun.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstNup.h"

namespace {

RstTestPnm random_page(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  RstTestPnm p = RstTestPnm::pbm(width, {});
  p.height = height;
  for (uint32_t y = 0; y < height; ++y) {
    RstTestPnm::Row row(p.row_bytes());
    for (uint8_t& b : row) b = static_cast<uint8_t>(rng());
    if (width % 8 != 0) row.back() &= static_cast<uint8_t>(0xFF00 >> (width % 8));
    p.rows.push_back(row);
  }
  return p;
}

// The 2:1 nearest-neighbour reduction: target (i, j) takes source
// (2i + 1, 2j + 1), the pixel under its centre.
RstTestPnm halve(const RstTestPnm& page) {
  RstTestPnm out = RstTestPnm::pbm(page.width / 2, {});
  out.height = page.height / 2;
  for (uint32_t j = 0; j < out.height; ++j) {
    RstTestPnm::Row row(out.row_bytes(), 0);
    for (uint32_t i = 0; i < out.width; ++i) {
      if (page.sample(2 * i + 1, 2 * j + 1)) row[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
    }
    out.rows.push_back(row);
  }
  return out;
}

std::string saved(const RstTestPnm& image, const TempDir& dir, const std::string& name) {
  const std::string path = (dir.path() / name).string();
  EXPECT_TRUE(image.save(path));
  return path;
}

std::optional<RstTestPnm> tool(const std::string& command, const TempDir& dir,
                               const std::string& out_name) {
  const std::string out = (dir.path() / out_name).string();
  const ToolRun r = run(command + " > " + out, dir.path());
  EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
  std::string error;
  auto image = RstTestPnm::load(out, &error);
  EXPECT_TRUE(image) << error;
  return image;
}

std::optional<RstTestPnm> ours(const std::vector<RstTestPnm>& pages, uint32_t sheet_width,
                               uint32_t sheet_height, int rows, int columns, int layout_mode) {
  const RstTestPnm blank = RstTestPnm::pbm(
      sheet_width,
      std::vector<RstTestPnm::Row>(sheet_height, RstTestPnm::Row((sheet_width + 7) / 8, 0)));
  std::vector<RstRead*> sources;
  for (const RstTestPnm& page : pages) sources.push_back(page.source());
  RstScale::NearestNeighbor command;
  RstNupOption option(rows, columns, nullptr, &command);
  option.layout_mode = layout_mode;
  RstRead* node = RstNup::create(blank.source(), &sources, &option);
  EXPECT_NE(node, nullptr);
  if (!node) return std::nullopt;
  std::string error;
  auto sheet = RstTestPnm::from_node(node, &error);
  EXPECT_TRUE(sheet) << error;
  node->end();
  return sheet;
}

TEST(GeometryNupInterop, FourUpEqualsHalvedPagesJoinedWithPamcat) {
  TempDir dir;
  std::vector<RstTestPnm> pages;
  std::vector<std::string> halves;
  for (uint32_t k = 0; k < 4; ++k) {
    pages.push_back(random_page(42, 58, 10 + k));
    halves.push_back(saved(halve(pages.back()), dir, "half" + std::to_string(k) + ".pbm"));
  }
  ASSERT_TRUE(tool("pamcat -leftright " + halves[0] + " " + halves[1], dir, "top.pbm"));
  ASSERT_TRUE(tool("pamcat -leftright " + halves[2] + " " + halves[3], dir, "bottom.pbm"));
  const auto want = tool("pamcat -topbottom " + (dir.path() / "top.pbm").string() + " " +
                             (dir.path() / "bottom.pbm").string(),
                         dir, "want.pbm");
  ASSERT_TRUE(want);
  const auto got = ours(pages, 42, 58, 2, 2, 0);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, want->width);
  ASSERT_EQ(got->height, want->height);
  EXPECT_EQ(got->rows, want->rows);
}

TEST(GeometryNupInterop, TurnedTwoUpEqualsHalvedPagesFlippedWithPamflip) {
  // Portrait pages in the landscape cells of one row turn 270 degrees
  // clockwise; the reduction runs before the turn.
  TempDir dir;
  std::vector<RstTestPnm> pages = {random_page(34, 50, 3), random_page(34, 50, 4)};
  std::vector<std::string> turned;
  for (size_t k = 0; k < pages.size(); ++k) {
    const std::string half = saved(halve(pages[k]), dir, "half" + std::to_string(k) + ".pbm");
    ASSERT_TRUE(tool("pamflip -ccw " + half, dir, "turned" + std::to_string(k) + ".pbm"));
    turned.push_back((dir.path() / ("turned" + std::to_string(k) + ".pbm")).string());
  }
  const auto want = tool("pamcat -leftright " + turned[0] + " " + turned[1], dir, "want.pbm");
  ASSERT_TRUE(want);
  const auto got = ours(pages, 50, 17, 1, 2, 2);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->width, want->width);
  ASSERT_EQ(got->height, want->height);
  EXPECT_EQ(got->rows, want->rows);
}

}  // namespace
