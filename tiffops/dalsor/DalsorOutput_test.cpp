// The job's multi-page TIFF: pages appended one by one read back in libtiff
// (tiffinfo walks the IFD chain, tiffsplit cuts it into valid pages), the
// resolution taken from each page's own header (also a centimetre page made
// by ImageMagick), and failures that leave the job file as it was.
#include "tiffops/dalsor/DalsorOutput.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tiffops/common/PageOperations.h"
#include "tiffops/common/testing/PageExportFixture.h"

namespace {

using namespace page_test;

class DalsorOutput : public PageExportFixture {
 protected:
  void SetUp() override {
    PageExportFixture::SetUp();
    job_ = work_ + "/MLTjob.tif";
    storage_ = create_file_output_storage(job_.c_str());
    ASSERT_NE(storage_, nullptr);
    block_.multiPageStorage = storage_;
    OutputStorage* as_output = storage_;
    block_.multiPageManager = create_multi_page_manager(&as_output);
    ASSERT_NE(block_.multiPageManager, nullptr);
  }

  void TearDown() override {
    if (block_.multiPageStorage != nullptr) delete_multi_tiff_object(&block_);
  }

  int append(const std::string& page) {
    set_page_slot(block_.pageFile, page);
    return run_page_export(0, [&] { return create_multi_tiff_file(&block_); });
  }

  std::string job_;
  FileOutputStorage* storage_ = nullptr;
};

TEST_F(DalsorOutput, PagesAppendedInOrderReadBackInLibtiff) {
  const std::vector<RstTestPnm> pages = {text_page(64, 40, 1), random_page(33, 17, 2),
                                         text_page(120, 90, 3)};
  const unsigned dpis[] = {600, 400, 300};
  for (size_t k = 0; k < pages.size(); ++k) {
    block_.resolution = static_cast<uint16_t>(dpis[k]);
    ASSERT_EQ(append(put(pages[k], "page" + std::to_string(k))), 1);
  }
  EXPECT_EQ(delete_multi_tiff_object(&block_), 0);
  EXPECT_EQ(block_.multiPageStorage, nullptr);
  EXPECT_EQ(block_.multiPageManager, nullptr);

  const ToolRun info = ::run("tiffinfo '" + job_ + "'", pages_);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
  size_t directories = 0;
  for (size_t at = 0; (at = info.out.find("TIFF Directory at offset", at)) != std::string::npos;
       ++at) {
    ++directories;
  }
  EXPECT_EQ(directories, 3u) << info.out;
  const ToolRun split = ::run("tiffsplit '" + job_ + "' '" + pages_ + "/part'", pages_);
  ASSERT_EQ(split.exit_code, 0) << split.err;
  const char* parts[] = {"/partaaa.tif", "/partaab.tif", "/partaac.tif"};
  for (size_t k = 0; k < pages.size(); ++k) {
    SCOPED_TRACE(k);
    const std::string part = pages_ + parts[k];
    expect_page_tiff(part, dpis[k], pages_);
    expect_same_pixels(pixels(part), pages[k]);
  }
  EXPECT_FALSE(std::filesystem::exists(pages_ + "/partaad.tif"));
}

TEST_F(DalsorOutput, ACentimetrePageIsAppendedAtItsDotsPerInch) {
  const std::string page = pages_ + "/cm.tif";
  const ToolRun made = ::run(
      "convert-im6.q16 -size 40x30 xc:white -fill black -draw "
      "'rectangle 5,5 20,20' -monochrome -units PixelsPerCentimeter "
      "-density 236.22 -compress Group4 '" +
          page + "'",
      pages_);
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const ToolRun unit = ::run("tiffdump '" + page + "'", pages_);
  ASSERT_NE(unit.out.find("ResolutionUnit (296) SHORT (3) 1<3>"), std::string::npos) << unit.out;
  ASSERT_EQ(append(page), 1);
  delete_multi_tiff_object(&block_);
  const ToolRun dump = ::run("tiffinfo '" + job_ + "'", pages_);
  EXPECT_NE(dump.out.find("Resolution: 600, 600 pixels/inch"), std::string::npos) << dump.out;
  expect_same_pixels(pixels(job_), pixels(page));
}

TEST_F(DalsorOutput, PagesThatCannotBeReadLeaveTheJobFileAsItWas) {
  ASSERT_EQ(append(put(text_page(64, 40, 5), "good")), 1);
  const auto before = RstTestTempDir::read_file(job_);
  const std::string corrupt = pages_ + "/corrupt.tif";
  {
    std::FILE* f = std::fopen(corrupt.c_str(), "wb");
    std::fputs("II*", f);
    std::fclose(f);
  }
  for (const std::string& page : {pages_ + "/none.tif", corrupt}) {
    SCOPED_TRACE(page);
    EXPECT_EQ(append(page), 0);
    EXPECT_EQ(RstTestTempDir::read_file(job_), before);
  }
  // The file still ends at the good page.
  ASSERT_EQ(append(put(text_page(32, 16, 6), "second")), 1);
  delete_multi_tiff_object(&block_);
  const ToolRun info = ::run("tiffinfo -D '" + job_ + "'", pages_);
  EXPECT_EQ(info.exit_code, 0) << info.err;
  EXPECT_EQ(info.err, "");
}

TEST(DalsorObjects, AFileThatCannotBeCreatedGivesNoManager) {
  FileOutputStorage* storage = create_file_output_storage("/no/such/folder/job.tif");
  ASSERT_NE(storage, nullptr);
  EXPECT_TRUE(storage->fail());
  OutputStorage* as_output = storage;
  EXPECT_EQ(
      run_page_export(0, [&] { return create_multi_page_manager(&as_output) == nullptr ? 1 : 2; }),
      0);  // reported: the guard's failure value
  EXPECT_EQ(run_page_export(0, [&] { return create_multi_page_manager(nullptr) ? 2 : 1; }), 0);
  PageOutputParams block{};
  block.multiPageStorage = storage;
  EXPECT_EQ(delete_multi_tiff_object(&block), 0);
  EXPECT_EQ(block.multiPageStorage, nullptr);
  EXPECT_EQ(create_multi_tiff_file(&block), 0);
}

}  // namespace
