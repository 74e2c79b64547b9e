// The frame every page export shares: the pipeline runner writes MMR page
// TIFFs that libtiff reads back to the source pixels; temporary files are
// named in the work folder, replace their target in one rename and vanish
// when not used; the export guard turns every exception into the failure
// value; name slots are read only when terminated.
#include "tiffops/common/PagePipeline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/common/PageTempFile.h"
#include "tiffops/common/testing/PageTestKit.h"

namespace {

namespace fs = std::filesystem;
using namespace page_test;

std::string content(const std::string& path) {
  const auto bytes = RstTestTempDir::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

ino_t inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST(PagePipeline, WritesMMRPagesThatLibtiffReadsBack) {
  struct Case {
    uint32_t width, height;
    unsigned dpi;
    bool text;
  };
  const Case cases[] = {{1, 1, 200, false},    {9, 7, 400, false},    {100, 37, 600, false},
                        {1728, 60, 200, true}, {333, 200, 400, true}, {64, 1, 300, false}};
  RstTestTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const RstTestPnm page =
        c.text ? text_page(c.width, c.height, c.width) : random_page(c.width, c.height, c.height);
    const std::string path = dir.path("page.tif");
    write_tiff(page, path, c.dpi);
    expect_page_tiff(path, c.dpi, dir.path());
    expect_same_pixels(tiff_pixels(path, dir.path()), page);
  }
}

TEST(PagePipeline, FailedPageLeavesNoFile) {
  RstTestTempDir dir;
  const RstTestPnm page = random_page(16, 4, 1);
  // The output cannot be opened: false, the chain ended (the sanitizer would
  // see a leak otherwise).
  EXPECT_FALSE(write_page_tiff(page.source(), 400, 400, dir.path("none/page.tif").c_str()));
  EXPECT_FALSE(write_page_tiff(nullptr, 400, 400, dir.path("page.tif").c_str()));
  EXPECT_FALSE(fs::exists(dir.path("page.tif")));
  // An 8-bit image cannot be coded MMR: the writer's report leaves through
  // the runner, and the begun file is gone.
  const RstTestPnm grey = RstTestPnm::pgm(3, {{1, 2, 3}, {4, 5, 6}});
  EXPECT_THROW(write_page_tiff(grey.source(), 400, 400, dir.path("grey.tif").c_str()), RstStatus);
  EXPECT_FALSE(fs::exists(dir.path("grey.tif")));
  // A refused resolution is reported before the output is opened: a file
  // under the name stays as it was.
  { std::ofstream(dir.path("zero.tif")) << "old"; }
  EXPECT_THROW(write_page_tiff(page.source(), 0, 400, dir.path("zero.tif").c_str()), RstStatus);
  EXPECT_EQ(content(dir.path("zero.tif")), "old");
}

TEST(PagePipeline, ReaderOpensOnlyExistingFiles) {
  RstTestTempDir dir;
  PageImageFile missing;
  EXPECT_EQ(missing.open(dir.path("none.tif").c_str()), nullptr);
  EXPECT_FALSE(missing.opened());
  PageImageFile null_path;
  EXPECT_EQ(null_path.open(nullptr), nullptr);
  // A file that is no image is reported by the reader.
  const std::string junk = dir.write_file("junk.tif", {'I', 'I', 42, 0, 99, 0, 0, 0});
  PageImageFile bad;
  EXPECT_THROW(bad.open(junk.c_str()), RstStatus);
  EXPECT_THROW(bad.open(junk.c_str(), PageImageFile::Reader::kTIFF), RstStatus);
}

class PageTempFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = root_.path() + "/tmp/MARLET";
    ASSERT_TRUE(platform::make_directories(work_));
  }
  size_t files_in_work() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(work_), {}));
  }
  platform::ScopedTestRoot root_;
  std::string work_;
};

TEST_F(PageTempFileTest, NamesNewFilesByPrefixAndDeletesUnusedOnes) {
  const std::pair<const char*, const char*> prefixes[] = {
      {"ZN", "ZN"}, {"TMA1", "TMA"}, {"ROT", "ROT"}, {"PRB", "PRB"}};
  for (const auto& [prefix, begins] : prefixes) {
    SCOPED_TRACE(prefix);
    PageTempFile temp;
    ASSERT_TRUE(temp.make(work_.c_str(), prefix));
    const fs::path made(temp.path());
    EXPECT_EQ(made.parent_path(), fs::path(work_));
    EXPECT_EQ(made.filename().string().rfind(begins, 0), 0u);
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_EQ(fs::file_size(made), 0u);
  }
  EXPECT_EQ(files_in_work(), 0u);
  PageTempFile kept;
  ASSERT_TRUE(kept.make(work_.c_str(), "ZN"));
  const std::string name = kept.keep();
  EXPECT_FALSE(kept.held());
  EXPECT_TRUE(fs::exists(name));
}

TEST_F(PageTempFileTest, NoNameWhereTheFolderIsUnusable) {
  const std::string file = work_ + "/plain";
  { std::ofstream(file) << "x"; }
  const std::string folders[] = {work_ + "/missing", file, "/proc", ""};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    PageTempFile temp;
    EXPECT_FALSE(temp.make(folder.c_str(), "ROT"));
    EXPECT_FALSE(temp.held());
  }
  PageTempFile temp;
  EXPECT_FALSE(temp.make(nullptr, "ROT"));
  EXPECT_EQ(files_in_work(), 1u);
}

TEST_F(PageTempFileTest, ReplaceIsOneRenameOverTheTarget) {
  const std::string target = work_ + "/page.tif";
  { std::ofstream(target) << "old image"; }
  {
    PageTempFile temp;
    ASSERT_TRUE(temp.make(work_.c_str(), "ROT"));
    { std::ofstream(temp.path()) << "new image"; }
    // The very file written becomes the target: a rename, not a copy.
    const ino_t written = inode(temp.path());
    EXPECT_TRUE(temp.replace(target.c_str()));
    EXPECT_FALSE(temp.held());
    EXPECT_EQ(inode(target), written);
  }
  EXPECT_EQ(content(target), "new image");
  EXPECT_EQ(files_in_work(), 1u);
  {
    // A target that cannot be reached: the old file stays, the temporary
    // file goes with the object.
    PageTempFile temp;
    ASSERT_TRUE(temp.make(work_.c_str(), "CLP"));
    { std::ofstream(temp.path()) << "newer"; }
    EXPECT_FALSE(temp.replace((work_ + "/none/page.tif").c_str()));
    EXPECT_FALSE(temp.replace(nullptr));
    EXPECT_TRUE(temp.held());
  }
  EXPECT_EQ(content(target), "new image");
  EXPECT_EQ(files_in_work(), 1u);
}

TEST_F(PageTempFileTest, ReplaceThroughTempChangesTheTargetOnlyOnSuccess) {
  const std::string page = work_ + "/page.tif";
  const RstTestPnm original = random_page(40, 24, 3);
  write_tiff(original, page);
  const auto before = RstTestTempDir::read_file(page);
  const std::string junk = work_ + "/junk.tif";
  { std::ofstream(junk, std::ios::binary) << "II*"; }
  auto rotate = [](const std::string& from) {
    return [from](const char* temp) { return RotateOneTIFF(from.c_str(), 400, 400, 90, temp); };
  };
  // Failures: a source that cannot be opened (false), one that is no image
  // (reported), no name (missing folder), a target that cannot be reached.
  EXPECT_FALSE(replace_through_temp(work_.c_str(), "ROT", page.c_str(), rotate(work_ + "/none")));
  EXPECT_THROW(replace_through_temp(work_.c_str(), "ROT", page.c_str(), rotate(junk)), RstStatus);
  EXPECT_FALSE(replace_through_temp((work_ + "/none").c_str(), "ROT", page.c_str(), rotate(page)));
  EXPECT_FALSE(
      replace_through_temp(work_.c_str(), "ROT", (work_ + "/none/p.tif").c_str(), rotate(page)));
  EXPECT_EQ(RstTestTempDir::read_file(page), before);
  EXPECT_EQ(files_in_work(), 2u);
  // Success: the page is the rotated image, nothing else is left.
  ino_t written = 0;
  EXPECT_TRUE(replace_through_temp(work_.c_str(), "ROT", page.c_str(), [&](const char* temp) {
    written = inode(temp);
    return rotate(page)(temp);
  }));
  EXPECT_EQ(inode(page), written);
  EXPECT_EQ(files_in_work(), 2u);
  const std::string pbm = work_ + "/page.pbm";
  ASSERT_TRUE(original.save(pbm));
  expect_same_pixels(tiff_pixels(page, work_), netpbm("pamflip -cw '" + pbm + "'", work_));
}

TEST(PageExportGuard, EveryExceptionBecomesTheFailureValue) {
  EXPECT_EQ(run_page_export(0, [] { return 1; }), 1);
  EXPECT_EQ(run_page_export(-1, [] { return 0; }), 0);
  EXPECT_EQ(run_page_export(0, []() -> int { throw RstStatus(RST_STATUS_BAD_DATA, "x"); }), 0);
  EXPECT_EQ(run_page_export(-1, []() -> int { throw std::bad_alloc(); }), -1);
  EXPECT_EQ(run_page_export(0, []() -> int { throw 7; }), 0);
  // A raster report of 0 or below, as the status centre delivers it.
  EXPECT_EQ(run_page_export(0,
                            [] {
                              rst_report(RST_STATUS_NOT_POSSIBLE, "test");
                              return 1;
                            }),
            0);
  // Positive codes are warnings and do not fail the export.
  EXPECT_EQ(run_page_export(0,
                            [] {
                              rst_report(5, "test warning");
                              return 1;
                            }),
            1);
}

TEST(PageSlotName, OnlyTerminatedNamesAreRead) {
  PageSlot slot;
  std::memset(slot, 0, sizeof slot);
  EXPECT_EQ(page_slot_name(slot), nullptr);
  EXPECT_TRUE(set_page_slot(slot, "/tmp/page.tif"));
  EXPECT_STREQ(page_slot_name(slot), "/tmp/page.tif");
  EXPECT_TRUE(set_page_slot(slot, std::string(259, 'a')));
  EXPECT_NE(page_slot_name(slot), nullptr);
  EXPECT_FALSE(set_page_slot(slot, std::string(260, 'a')));
  EXPECT_EQ(page_slot_name(slot), nullptr);
  std::memset(slot, 'a', sizeof slot);
  EXPECT_EQ(page_slot_name(slot), nullptr);
}

}  // namespace
