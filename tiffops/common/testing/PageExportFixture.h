// Fixture of the page libraries' tests: a fresh system root with the
// work folder, a zeroed page-output block and work-folder buffer, pages
// written as page TIFFs, and the libraries' operations run under the export
// guard as the exports run them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/system/system.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/testing/PageTestKit.h"

namespace page_test {

class PageExportFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = root_.path() + "/tmp/MARLET";
    pages_ = root_.path() + "/pages";
    ASSERT_TRUE(platform::make_directories(work_));
    ASSERT_TRUE(platform::make_directories(pages_));
    std::memset(&block_, 0, sizeof block_);
    std::memset(&dirs_, 0, sizeof dirs_);
    set_page_slot(dirs_.workFolder, work_);
    block_.resolution = 400;
    block_.zoomX = block_.zoomY = 1000;
  }

  // Writes `page` as a page TIFF under pages/ and returns its path.
  std::string put(const RstTestPnm& page, const std::string& name) {
    const std::string path = pages_ + "/" + name + ".tif";
    write_tiff(page, path, block_.resolution);
    return path;
  }

  // Writes the page's two planes and names them in the block.
  void set_images(const RstTestPnm& black, const RstTestPnm& red) {
    black_ = put(black, "black");
    red_ = put(red, "red");
    set_page_slot(block_.blackImage, black_);
    set_page_slot(block_.redImage, red_);
  }

  std::optional<RstTestPnm> pixels(const std::string& path) { return tiff_pixels(path, pages_); }
  std::optional<RstTestPnm> tool(const std::string& command) { return netpbm(command, pages_); }

  // The PBM of `page` saved under pages/ for the netpbm tools.
  std::string pbm(const RstTestPnm& page, const std::string& name) {
    const std::string path = pages_ + "/" + name + ".pbm";
    EXPECT_TRUE(page.save(path));
    return "'" + path + "'";
  }

  // The output of a netpbm command saved as pages/<name>.pbm; its quoted
  // path, for the next command.
  std::string made(const std::string& command, const std::string& name) {
    const std::string path = pages_ + "/" + name + ".pbm";
    const ToolRun r = ::run(command + " >'" + path + "'", pages_);
    EXPECT_EQ(r.exit_code, 0) << command << ": " << r.err;
    return "'" + path + "'";
  }

  template <class Op>
  int run(Op&& op) {
    return run_page_export(0, [&] { return op(&block_, &dirs_); });
  }

  size_t files_in_work() const {
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(work_), {}));
  }

  platform::ScopedTestRoot root_;
  std::string work_, pages_, black_, red_;
  PageOutputParams block_;
  WorkDirBuffer dirs_;
};

// An all-white page of width x height.
inline RstTestPnm white(uint32_t width, uint32_t height) {
  RstTestPnm p = RstTestPnm::pbm(width, {});
  p.height = height;
  p.rows.assign(height, RstTestPnm::Row(p.row_bytes(), 0));
  return p;
}

// `page` with the pixels of the rectangle [x0, x1) x [y0, y1) set.
inline RstTestPnm with_ink(RstTestPnm page, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  for (uint32_t y = y0; y < y1 && y < page.height; ++y) {
    for (uint32_t x = x0; x < x1 && x < page.width; ++x) {
      page.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  return page;
}

}  // namespace page_test
