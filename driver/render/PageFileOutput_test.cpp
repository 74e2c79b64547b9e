// Page-file mode through the real page-file library: jobs drawn band by band
// into both planes become page records, each plane's MMR stream decoded by
// libtiff back to the planes drawn; N-up sheets keep the black and red
// images in step; the saved copies of the page images; the dropped red
// plane; the job file of a print-to-file job; the checked append; and the
// clean-up of failed and aborted jobs in both modes.
#include "driver/render/PageFileOutput.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/render/PageOutputSteps.h"
#include "driver/render/SheetStamp.h"
#include "driver/render/TiffOutput.h"
#include "driver/render/testing/BandTestJob.h"
#include "platform/spooler/spooler_api.h"
#include "platform/system/system_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"
#include "tiffops/tarnel/testing/ZNMMRTestReader.h"

namespace {

using namespace band_test;
using Ink = std::function<bool(LONG, LONG)>;

constexpr LONG kWidth = 64;
constexpr LONG kHeight = 40;
constexpr WORD kItemNup = 295;
constexpr WORD kFlagDropRedPlane = 1322;

znmmr_test::Bytes Bytes(const std::string& path) {
  const std::string text = ReadFile(path);
  return znmmr_test::Bytes(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A plane of a record as a PBM, through tiffinfo -D and tifftopnm; empty when
// libtiff refuses it.
std::string PlanePbm(const znmmr_test::Plane& plane, const std::string& scratch) {
  fs::create_directories(scratch);
  const znmmr_test::Bytes tiff = znmmr_test::mmr_tiff(plane);
  const std::string path = scratch + "/plane.tif";
  WriteBytes(path, std::string(tiff.begin(), tiff.end()));
  if (Run("tiffinfo -D '" + path + "' > /dev/null 2>&1") != 0) return {};
  if (Run("tifftopnm '" + path + "' > '" + scratch + "/plane.pbm' 2>/dev/null") != 0) return {};
  return ReadFile(scratch + "/plane.pbm");
}

// A page of a page file: its black and red images as PBMs (a plane the
// record leaves out is white), and how many planes the record holds.
struct RecordPage {
  std::string black, red;
  std::size_t planes = 0;
};

// The pages of a page file; nothing when a record does not parse.
std::optional<std::vector<RecordPage>> RecordPages(const std::string& path,
                                                   const std::string& scratch) {
  const auto records = znmmr_test::parse_records(Bytes(path));
  if (!records) return std::nullopt;
  std::vector<RecordPage> pages;
  for (const auto& record : *records) {
    RecordPage page;
    page.planes = record.size();
    for (const auto& plane : record) {
      const std::string white = Pbm(plane.width, plane.height, [](LONG, LONG) { return false; });
      (plane.index == 0 ? page.black : page.red) = PlanePbm(plane, scratch);
      if (page.black.empty()) page.black = white;
      if (page.red.empty()) page.red = white;
    }
    pages.push_back(page);
  }
  return pages;
}

const Ink kNone = [](LONG, LONG) { return false; };

// ------------------------------------------------------------ shared steps

TEST(PageOutputSteps, MarginsAndOffsetsAreRescaledOnPageOneOnly) {
  struct Case {
    const char* name;
    uint16_t page, outputResolution, resolution, deviceResolution;
    int32_t want;
  } const cases[] = {
      {"page 1 converted from 200 to 400 dpi", 1, 400, 400, 200, 20},
      {"page 2 keeps the value", 2, 400, 400, 200, 10},
      {"no conversion set", 1, 0, 400, 200, 10},
      {"no rendering resolution", 1, 400, 400, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageOutputParams b{};
    b.pageNumber = c.page;
    b.outputResolution = c.outputResolution;
    b.resolution = c.resolution;
    b.deviceResolution = c.deviceResolution;
    int32_t value = 10;
    PageRescaleOnFirstPage(&b, &value);
    EXPECT_EQ(value, c.want);
  }
}

TEST(PageOutputSteps, NupTurnAndGathering) {
  struct Angle {
    uint32_t sheetWidth, sheetHeight, pageWidth, pageHeight;
    int angle;
  } const angles[] = {
      {80, 40, 40, 80, 90}, {40, 80, 80, 40, 270}, {80, 40, 80, 40, 0}, {40, 80, 40, 80, 0}};
  for (const Angle& a : angles) {
    PageOutputParams b{};
    b.sheetWidth = a.sheetWidth;
    b.sheetHeight = a.sheetHeight;
    b.pageWidth = a.pageWidth;
    b.pageHeight = a.pageHeight;
    EXPECT_EQ(PageNupAngle(&b), a.angle);
  }
  // Four-up: pages 1 to 3 wait in entries 0-2 (red in 4-6), the fourth
  // completes the sheet; a job ending after two composes what is there.
  PageOutputParams b{};
  b.nupKind = 3;
  b.callType = PAGE_CALL_END_PAGE;
  for (int page = 1; page <= 4; ++page) {
    SCOPED_TRACE(page);
    b.nupPageCount = static_cast<uint16_t>(page);
    PageCopyName(b.blackImage, ("black" + std::to_string(page)).c_str());
    PageCopyName(b.redImage, ("red" + std::to_string(page)).c_str());
    EXPECT_EQ(PageNupGather(&b, true), page == 4);
    EXPECT_STREQ(b.nupNames[page - 1], b.blackImage);
    EXPECT_STREQ(b.nupNames[4 + page - 1], b.redImage);
  }
  b.nupPageCount = 2;
  b.callType = PAGE_CALL_END_JOB;
  PageClearName(b.blackImage);
  EXPECT_TRUE(PageNupGather(&b, true));
  EXPECT_STREQ(b.nupNames[1], "black2");  // nothing stored at the job end
  b.nupKind = 0;
  EXPECT_FALSE(PageNupGather(&b, true));
  b.nupKind = 1;
  b.nupPageCount = 3;
  EXPECT_FALSE(PageNupGather(&b, false));
}

// ------------------------------------------------------------ page records

class PageFileBands : public ::testing::TestWithParam<const char16_t*> {};

// Bands of the whole page, or forced to 16 rows (BAND_HI 8): a page drawn on
// both planes, one whose first bands are blank, and one with no drawing at
// all each become one record whose planes equal the planes drawn.
TEST_P(PageFileBands, EveryPageBecomesARecordOfItsTwoPlanes) {
  const char16_t* bandHi = GetParam();
  struct Page {
    Ink black, red;
    std::size_t planes;
  };
  const Page pages[] = {
      {[](LONG x, LONG y) { return (x + y) % 5 == 0; },
       [](LONG x, LONG y) { return (x * y) % 7 == 1; }, 2},
      {[](LONG x, LONG y) { return y >= 30 && x % 3 == 0; },
       [](LONG x, LONG y) { return y >= 34 && x % 4 == 0; }, 2},
      {kNone, kNone, 1},
  };
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  if (bandHi[0] != 0) {
    ASSERT_EQ(job.test().set(kFlagDebugTuning, 1), 0);
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(ComGetTuningIniPath(path), 1);
    WritePrivateProfileStringW(kComTuningSection, kComTuningBandHeight, bandHi, path);
  }
  for (const Page& page : pages) {
    const std::vector<DWORD> heights = job.PrintPage(page.black, page.red);
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights.size(), bandHi[0] != 0 ? 3u : 1u);
  }
  EXPECT_EQ(OutGetError(), 0);
  EXPECT_FALSE(job.EndJob().empty());
  const auto read = RecordPages(job.PortFile(), job.root() + "/planes");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 3u);
  for (std::size_t i = 0; i < read->size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ((*read)[i].planes, pages[i].planes);
    EXPECT_EQ((*read)[i].black, Pbm(kWidth, kHeight, pages[i].black));
    EXPECT_EQ((*read)[i].red, Pbm(kWidth, kHeight, pages[i].red));
  }
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BandHeights, PageFileBands, ::testing::Values(u"", u"8"));

// With the red plane dropped, the red image of every page is white: the
// records hold the black plane only.
TEST(PageFileOutput, ADroppedRedPlaneLeavesTheRedImageWhite) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  ASSERT_EQ(job.test().set(kFlagDropRedPlane, 1), 0);
  const Ink black = [](LONG x, LONG y) { return (x ^ y) % 9 == 0; };
  const Ink red = [](LONG x, LONG) { return x % 2 == 0; };
  for (int p = 0; p < 2; ++p) ASSERT_FALSE(job.PrintPage(black, red).empty());
  EXPECT_EQ(job.block()->dropRedPlane, 1);
  EXPECT_FALSE(job.EndJob().empty());
  const auto read = RecordPages(job.PortFile(), job.root() + "/planes");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  for (const RecordPage& page : *read) {
    EXPECT_EQ(page.planes, 1u);
    EXPECT_EQ(page.black, Pbm(kWidth, kHeight, black));
    EXPECT_EQ(page.red, Pbm(kWidth, kHeight, kNone));
  }
}

// N-up: (pages per sheet, pages printed, sheets expected).
struct NupCase {
  int perSheet;
  int pages;
  int sheets;
};

class PageFileNup : public ::testing::TestWithParam<NupCase> {};

// Each page draws the same ink on both planes: when entry i and entry 4 + i
// belong to the same page, every sheet's red image equals its black image.
TEST_P(PageFileNup, BlackAndRedEntriesStayInStep) {
  const NupCase c = GetParam();
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  ASSERT_EQ(job.test().set(kItemNup, c.perSheet), 0);
  for (int p = 0; p < c.pages; ++p) {
    const Ink ink = [p](LONG x, LONG y) { return (x + 3 * y + 5 * p) % (7 + p) == 0; };
    ASSERT_FALSE(job.PrintPage(ink, ink).empty());
  }
  EXPECT_EQ(OutGetError(), 0);
  EXPECT_FALSE(job.EndJob().empty());
  const auto records = znmmr_test::parse_records(Bytes(job.PortFile()));
  ASSERT_TRUE(records.has_value());
  ASSERT_EQ(records->size(), static_cast<std::size_t>(c.sheets));
  for (const auto& record : *records) {
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].width, record[1].width);
    EXPECT_EQ(record[0].height, record[1].height);
    const std::string black = PlanePbm(record[0], job.root() + "/planes");
    ASSERT_FALSE(black.empty());
    EXPECT_EQ(PlanePbm(record[1], job.root() + "/planes"), black);
  }
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

// Two-up with three pages: the last sheet holds page 3 in entry 0 alone,
// as the sheet of a job of that one page does, in both modes.
TEST(NupLastSheet, ComesFromEntryZeroAlone) {
  const Ink inks[] = {[](LONG x, LONG y) { return (x + y) % 3 == 0; },
                      [](LONG x, LONG y) { return (x * y) % 5 == 0; },
                      [](LONG x, LONG y) { return x % 4 == 0 || y % 6 == 0; }};
  for (const bool pageFileMode : {false, true}) {
    SCOPED_TRACE(pageFileMode ? "page-file mode" : "TIFF mode");
    std::vector<std::string> sheets[2];
    for (int run = 0; run < 2; ++run) {
      BandJob job(kWidth, kHeight, BandJobOptions{true, false, pageFileMode, false});
      ASSERT_EQ(job.test().set(kItemNup, 2), 0);
      for (int p = run == 0 ? 0 : 2; p < 3; ++p) {
        const Ink red = [p](LONG x, LONG y) { return (x + p) % 7 == y % 7; };
        ASSERT_FALSE(job.PrintPage(inks[p], red).empty());
      }
      EXPECT_FALSE(job.EndJob().empty());
      if (pageFileMode) {
        const auto read = RecordPages(job.PortFile(), job.root() + "/planes");
        ASSERT_TRUE(read.has_value());
        for (const RecordPage& page : *read) sheets[run].push_back(page.black + page.red);
      } else {
        sheets[run] = PagesOf(job.PortFile(), job.root() + "/pages");
      }
    }
    ASSERT_EQ(sheets[0].size(), 2u);
    ASSERT_EQ(sheets[1].size(), 1u);
    EXPECT_NE(sheets[0][0], sheets[0][1]);
    EXPECT_EQ(sheets[0][1], sheets[1][0]);
  }
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourUp, PageFileNup,
                         ::testing::Values(NupCase{2, 3, 2}, NupCase{4, 3, 1}, NupCase{4, 5, 2}));

// ------------------------------------------------------------ saved copies

TEST(PfSavedCopyNames, CutAtTheExtensionOfTheChosenName) {
  struct Case {
    const char* chosen;
    unsigned page;
    const char* black;  // null: no copies
    const char* red;
  } const cases[] = {
      {"C:\\out\\job.prn", 3, "C:\\out\\job_M0003.tif", "C:\\out\\job_C0003.tif"},
      {"C:\\out\\job", 3, "C:\\out\\job_M0003.tif", "C:\\out\\job_C0003.tif"},
      {"C:\\out\\job.v2.prn", 12, "C:\\out\\job.v2_M0012.tif", "C:\\out\\job.v2_C0012.tif"},
      {"C:\\my.dir\\job", 1, "C:\\my.dir\\job_M0001.tif", "C:\\my.dir\\job_C0001.tif"},
      {"C:/out.d/job", 65535, "C:/out.d/job_M65535.tif", "C:/out.d/job_C65535.tif"},
      {".prn", 1, nullptr, nullptr},
      {"", 1, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    char black[MAX_PATH] = {};
    char red[MAX_PATH] = {};
    EXPECT_EQ(PfSavedCopyNames(c.chosen, c.page, black, red), c.black != nullptr);
    if (c.black != nullptr) {
      EXPECT_STREQ(black, c.black);
      EXPECT_STREQ(red, c.red);
    }
  }
  // Names that would not fit are not made.
  const std::string longName = "C:\\" + std::string(MAX_PATH - 10, 'a') + ".prn";
  char black[MAX_PATH] = {};
  char red[MAX_PATH] = {};
  EXPECT_FALSE(PfSavedCopyNames(longName.c_str(), 1, black, red));
}

class PageFileSavedCopies : public ::testing::TestWithParam<DWORD> {};

// Printed to a file, the records gather into the chosen file; with bit 0 of
// the printer's "MODE" the two images of every page are saved beside it.
TEST_P(PageFileSavedCopies, TheImagesOfEachPageBesideTheChosenFile) {
  const DWORD modeValue = GetParam();
  BandJob job(kWidth, kHeight, BandJobOptions{true, true, true, false});
  {
    // The printer's data are written by an administrator.
    platform::set_administrator(true);
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Port KRT", &admin, &access));
    EXPECT_EQ(SetPrinterDataW(admin, u"MODE", REG_DWORD, reinterpret_cast<const BYTE*>(&modeValue),
                              sizeof modeValue),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
    platform::set_administrator(std::nullopt);
  }
  std::vector<std::pair<Ink, Ink>> pages;
  for (int p = 0; p < 3; ++p)
    pages.emplace_back([p](LONG x, LONG y) { return (x + y + p) % 4 == 0; },
                       [p](LONG x, LONG y) { return (x * 3 + y + p) % 11 == 0; });
  for (const auto& [black, red] : pages) ASSERT_FALSE(job.PrintPage(black, red).empty());
  EXPECT_EQ(job.EndJob(), "");
  const std::string chosen = job.ChosenFile();
  const auto read = RecordPages(chosen, job.root() + "/planes");
  ASSERT_TRUE(read.has_value()) << chosen;
  ASSERT_EQ(read->size(), 3u);
  const std::string stem = fs::path(chosen).replace_extension("").string();
  for (unsigned p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    char number[8];
    std::snprintf(number, sizeof number, "%04u", p);
    const std::string black = stem + "_M" + number + ".tif";
    const std::string red = stem + "_C" + number + ".tif";
    if ((modeValue & 1) == 0) {
      EXPECT_FALSE(fs::exists(black));
      EXPECT_FALSE(fs::exists(red));
      continue;
    }
    const std::vector<std::string> blackPages = PagesOf(black, job.root() + "/black");
    const std::vector<std::string> redPages = PagesOf(red, job.root() + "/red");
    ASSERT_EQ(blackPages.size(), 1u);
    ASSERT_EQ(redPages.size(), 1u);
    EXPECT_EQ(blackPages[0], Pbm(kWidth, kHeight, pages[p - 1].first));
    EXPECT_EQ(redPages[0], Pbm(kWidth, kHeight, pages[p - 1].second));
    fs::remove_all(job.root() + "/black");
    fs::remove_all(job.root() + "/red");
  }
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(ModeBits, PageFileSavedCopies, ::testing::Values(0u, 1u, 6u, 7u));

// ------------------------------------------------------------- job file

// Band output in page-file mode without the colour sub-mode is recorded
// as the second surface kind.
TEST(PageFileOutput, BandOutputIsRecordedAsPageFileKind) {
  BandOutputFlagsReset();
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  ASSERT_FALSE(job.PrintPage([](LONG x, LONG) { return x == 1; }).empty());
  LONG seen = 0, kind = 0;
  BandOutputFlagsGet(&seen, &kind);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(kind, 2);
  BandOutputFlagsReset();
  EXPECT_FALSE(job.EndJob().empty());
}

// Previewed, the records gather into the job file; with no preview program
// to ask, the job file is printed.
TEST(PageFileOutput, APreviewedJobGathersItsRecordsIntoTheJobFile) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, true});
  const Ink pages[] = {[](LONG x, LONG y) { return (x + 2 * y) % 9 == 0; },
                       [](LONG x, LONG y) { return x > y; }};
  for (const Ink& ink : pages) {
    ASSERT_FALSE(job.PrintPage(ink, ink).empty());
    EXPECT_EQ(job.block()->multiPageOpen, 1);
  }
  EXPECT_FALSE(job.EndJob().empty());
  const auto read = RecordPages(job.PortFile(), job.root() + "/planes");
  ASSERT_TRUE(read.has_value());
  ASSERT_EQ(read->size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ((*read)[i].black, Pbm(kWidth, kHeight, pages[i]));
    EXPECT_EQ((*read)[i].red, Pbm(kWidth, kHeight, pages[i]));
  }
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

TEST(PfAppendFile, AppendsToAnExistingFileOnly) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  char folder[MAX_PATH] = {};
  ASSERT_EQ(ComGetTempDir(folder), 1);
  const std::string work = job.RealPath(folder);
  const std::string big(0xFFFC * 2 + 17, 'x');
  WriteBytes(work + "/source.bin", big);
  WriteBytes(work + "/job.bin", "head");
  const std::string source = std::string(folder) + "\\source.bin";
  const std::string destination = std::string(folder) + "\\job.bin";
  const std::string missing = std::string(folder) + "\\missing.bin";
  EXPECT_EQ(PfAppendFile(source.c_str(), destination.c_str()), 1);
  EXPECT_EQ(ReadFile(work + "/job.bin"), "head" + big);
  // A destination that does not exist is not made.
  EXPECT_EQ(PfAppendFile(source.c_str(), missing.c_str()), 0);
  EXPECT_FALSE(fs::exists(work + "/missing.bin"));
  EXPECT_EQ(PfAppendFile(missing.c_str(), destination.c_str()), 0);
  EXPECT_EQ(PfAppendFile("", destination.c_str()), 0);
  EXPECT_EQ(PfAppendFile(nullptr, destination.c_str()), 0);

  // A write the file system cuts short fails the append.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = 4 + big.size() + 1000;
    struct rlimit lim = {limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &lim);
    _exit(PfAppendFile(source.c_str(), destination.c_str()) == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(OutAppendPageRecord, GathersRecordsAndKeepsOneThatCannotBeAppended) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  char folder[MAX_PATH] = {};
  ASSERT_EQ(ComGetTempDir(folder), 1);
  const std::string work = job.RealPath(folder);
  PageOutputParams* b = job.block();
  char jobFile[MAX_PATH] = {};
  const std::string record = std::string(folder) + "\\record.bin";
  auto ready = [&](const std::string& bytes) {
    WriteBytes(work + "/record.bin", bytes);
    PageCopyName(b->pageFile, record.c_str());
    b->pageReady = 1;
  };
  b->callType = PAGE_CALL_END_PAGE;
  ready("one");
  ASSERT_EQ(OutAppendPageRecord(b, jobFile), 1);
  EXPECT_EQ(b->multiPageOpen, 1);
  EXPECT_EQ(fs::path(job.RealPath(jobFile)).filename().string().substr(0, 3), "TMP");
  EXPECT_EQ(b->pageFile[0], 0);
  EXPECT_FALSE(fs::exists(work + "/record.bin"));
  ready("two");
  ASSERT_EQ(OutAppendPageRecord(b, jobFile), 1);
  EXPECT_EQ(ReadFile(job.RealPath(jobFile)), "onetwo");

  // The job file is gone: the record is kept and the answer is 0.
  const std::string kept = job.RealPath(jobFile);
  fs::remove(kept);
  ready("three");
  EXPECT_EQ(OutAppendPageRecord(b, jobFile), 0);
  EXPECT_STREQ(b->pageFile, record.c_str());
  EXPECT_EQ(ReadFile(work + "/record.bin"), "three");
  EXPECT_FALSE(fs::exists(kept));

  // At the job end the job file becomes the page to deliver.
  WriteBytes(kept, "onetwo");
  b->callType = PAGE_CALL_END_JOB;
  ASSERT_EQ(OutAppendPageRecord(b, jobFile), 1);
  EXPECT_STREQ(b->pageFile, jobFile);
  EXPECT_EQ(b->multiPageOpen, 0);
  EXPECT_EQ(ReadFile(kept), "onetwothree");
  PfReleaseJobFile(b, jobFile);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(jobFile[0], 0);
}

// ---------------------------------------------------------- failed jobs

TEST(PageFileOutput, AMissingPageFileLibraryFailsTheBandAndTheJob) {
  BandJob job(kWidth, kHeight, BandJobOptions{false, false, true, false});
  POINTL origin{};
  ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
  ASSERT_NE(job.block()->redPlane, nullptr);
  job.block()->blackPlane[0] = 0x80;
  job.block()->bandDrawn = 1;
  EXPECT_EQ(DrvNextBand(job.surface(), &origin), FALSE);
  EXPECT_EQ(job.block()->blackPlane, nullptr);
  EXPECT_EQ(job.block()->redPlane, nullptr);
  EXPECT_EQ(OutGetError(), -1);
  EXPECT_EQ(job.EndJob(), "");
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

// The set bits of a PBM (P4) image; -1 when it is none.
long InkedPixels(const std::string& pbm) {
  std::size_t at = 0;
  for (int fields = 0; fields < 3 && at < pbm.size(); ++fields) {
    while (at < pbm.size() && std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
    while (at < pbm.size() && !std::isspace(static_cast<unsigned char>(pbm[at]))) ++at;
  }
  if (pbm.compare(0, 2, "P4") != 0 || at >= pbm.size()) return -1;
  long n = 0;
  for (std::size_t i = at + 1; i < pbm.size(); ++i)
    n += __builtin_popcount(static_cast<unsigned char>(pbm[i]));
  return n;
}

// The page-file library's nine exports are all a page-file job needs: in a
// copy of the library whose sheet-ink export is missing (its name spoilt), a
// one-up job prints as with the whole library, and a two-up sheet with ink
// kept for it prints without that ink, with a warning; the whole library
// inks it without one.
TEST(PageFileOutput, TheSheetInkExportIsAskedForOnlyByASheetWithInk) {
  struct Case {
    const char* what;
    bool whole;  // the library with its sheet-ink export
    int perSheet;
    bool kept;    // ink kept for the sheet
    bool warned;  // the sheet printed without it, told
  } const cases[] = {
      {"two-up without ink, the whole library", true, 2, false, false},
      {"one-up, nine exports", false, 1, false, false},
      {"two-up without ink, nine exports", false, 2, false, false},
      {"two-up with ink, nine exports", false, 2, true, true},
      {"two-up with ink, the whole library", true, 2, true, false},
  };
  const Ink ink = [](LONG x, LONG y) { return x >= 32 && (x + y) % 3 == 0; };
  long plain = -1;  // the two-up sheet without ink
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
    platform::UserAgent::instance().reset();
    if (!c.whole) {
      const std::string library = job.folder() + "/libtarnel.so";
      std::string bytes = ReadFile(library);
      const std::string name("InkNupTIFF\0", 11);
      std::size_t spoilt = 0;
      for (std::size_t at = bytes.find(name); at != std::string::npos;
           at = bytes.find(name, at + 1)) {
        bytes[at + 9] = 'X';
        ++spoilt;
      }
      ASSERT_GT(spoilt, 0u);
      WriteBytes(library, bytes);
    }
    ASSERT_EQ(job.test().set(kItemNup, c.perSheet), 0);
    for (int page = 0; page < c.perSheet; ++page) {
      if (c.kept && page == 1) {
        // A solid box kept for the sheet, as the job stamp is.
        ASSERT_TRUE(SheetStampKeep(job.pdev()->jobData, 0, 0, 16, 8, nullptr, 0));
      }
      ASSERT_FALSE(job.PrintPage(ink).empty());
    }
    EXPECT_EQ(OutGetError(), 0);
    EXPECT_FALSE(job.EndJob().empty());
    const auto pages = RecordPages(job.PortFile(), job.root() + "/planes");
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 1u);
    const long inked = InkedPixels((*pages)[0].black);
    ASSERT_GT(inked, 0);
    const auto shown = platform::UserAgent::instance().shown();
    const bool warned = std::any_of(shown.begin(), shown.end(), [](const auto& box) {
      return box.caption == u"Page-file output" && (box.type & MB_ICONWARNING) == MB_ICONWARNING;
    });
    EXPECT_EQ(warned, c.warned);
    if (c.perSheet == 2 && !c.kept) plain = inked;
    if (c.perSheet == 2 && c.kept) {
      ASSERT_GE(plain, 0);
      EXPECT_EQ(inked == plain, c.warned) << inked << " inked, " << plain << " without ink";
    }
    EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  }
}

// A band that cannot be joined to its page (the page image was spoilt after
// the first band) fails the page in either mode: the band's own files, the
// page's images and planes go, and the job ends with nothing delivered and
// nothing left in the work folder.
TEST(PageOutputFailures, ABandThatCannotBeJoinedLeavesNoFiles) {
  for (const bool pageFileMode : {false, true}) {
    SCOPED_TRACE(pageFileMode ? "page-file mode" : "TIFF mode");
    BandJob job(kWidth, kHeight, BandJobOptions{true, false, pageFileMode, false});
    ASSERT_EQ(job.test().set(kFlagDebugTuning, 1), 0);
    WCHAR path[MAX_PATH] = {};
    ASSERT_EQ(ComGetTuningIniPath(path), 1);
    WritePrivateProfileStringW(kComTuningSection, kComTuningBandHeight, u"8", path);
    POINTL origin{};
    ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
    PageOutputParams* b = job.block();
    ASSERT_EQ(b->bandHeight, 16u);
    b->blackPlane[0] = 0x80;
    b->bandDrawn = 1;
    ASSERT_EQ(DrvNextBand(job.surface(), &origin), TRUE);
    ASSERT_NE(b->blackImage[0], 0);
    WriteBytes(b->blackImage, "not a TIFF");
    b->blackPlane[0] = 0x80;
    b->bandDrawn = 1;
    EXPECT_EQ(DrvNextBand(job.surface(), &origin), FALSE);
    EXPECT_EQ(OutGetError(), -1);
    EXPECT_EQ(b->blackPlane, nullptr);
    EXPECT_EQ(b->blackImage[0], 0);
    EXPECT_EQ(b->redImage[0], 0);
    // Only the job's multi-page TIFF, open since the first band, is left
    // until the job ends.
    for (const std::string& name : LeftInWorkFolder()) EXPECT_EQ(name.substr(0, 3), "MLT");
    EXPECT_EQ(job.EndJob(), "");
    EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  }
}

// A two-up sheet that cannot be composed (the image of its first page was
// spoilt) fails its page: the gathered images go, the next pages fail no
// more files into the work folder, and the job ends with nothing delivered.
TEST(PageOutputFailures, ASheetThatCannotBeComposedLeavesNoFiles) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, false, true, false});
  ASSERT_EQ(job.test().set(kItemNup, 2), 0);
  const Ink ink = [](LONG x, LONG y) { return (x + y) % 3 == 0; };
  ASSERT_FALSE(job.PrintPage(ink, ink).empty());
  PageOutputParams* b = job.block();
  ASSERT_EQ(b->nupPageCount, 1);
  ASSERT_NE(b->nupNames[0][0], 0);
  WriteBytes(b->nupNames[0], "not a TIFF");
  POINTL origin{};
  ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
  b->blackPlane[0] = 0x80;
  b->bandDrawn = 1;
  EXPECT_EQ(DrvNextBand(job.surface(), &origin), FALSE);
  EXPECT_EQ(OutGetError(), -1);
  EXPECT_EQ(b->nupPageCount, 0);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  for (int p = 0; p < 3; ++p) ASSERT_FALSE(job.PrintPage(ink, ink).empty());
  EXPECT_EQ(job.EndJob(), "");
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

// A print-to-file job aborted with pages gathered on an unfinished N-up sheet
// and records in its job file: nothing is left in the work folder and no
// chosen file is made.
TEST(BandOutputAbort, APageFileJobLeavesNoFiles) {
  BandJob job(kWidth, kHeight, BandJobOptions{true, true, true, false});
  ASSERT_EQ(job.test().set(kItemNup, 4), 0);
  const Ink ink = [](LONG x, LONG y) { return (x + y) % 3 == 0; };
  for (int p = 0; p < 6; ++p) ASSERT_FALSE(job.PrintPage(ink, ink).empty());
  EXPECT_EQ(job.block()->nupPageCount, 2);
  EXPECT_EQ(job.block()->multiPageOpen, 1);
  EXPECT_FALSE(LeftInWorkFolder().empty());
  POINTL origin{};
  ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
  BandOutputAbort(job.pdev());
  EXPECT_EQ(job.block()->blackPlane, nullptr);
  EXPECT_EQ(job.block()->redPlane, nullptr);
  EXPECT_EQ(job.block()->multiPageOpen, 0);
  EXPECT_EQ(job.block()->nupPageCount, 0);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  EXPECT_EQ(job.CloseJob(), "");
  EXPECT_FALSE(fs::exists(job.ChosenFile()));
}

// A TIFF-mode job aborted after two pages were gathered into its
// multi-page TIFF: the multi-page objects, their library and file go.
TEST(BandOutputAbort, ATiffJobFreesItsMultiPageObjects) {
  BandJob job(kWidth, kHeight);
  const Ink ink = [](LONG x, LONG y) { return x == y; };
  for (int p = 0; p < 2; ++p) ASSERT_FALSE(job.PrintPage(ink).empty());
  EXPECT_EQ(job.block()->multiPageOpen, 1);
  EXPECT_NE(job.block()->multiPageLibrary, nullptr);
  EXPECT_NE(job.block()->multiPageManager, nullptr);
  BandOutputAbort(job.pdev());
  EXPECT_EQ(job.block()->multiPageOpen, 0);
  EXPECT_EQ(job.block()->multiPageLibrary, nullptr);
  EXPECT_EQ(job.block()->multiPageManager, nullptr);
  EXPECT_EQ(job.block()->multiPageStorage, nullptr);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  EXPECT_EQ(job.CloseJob(), "");
}

// A page the multi-page TIFF cannot take keeps its file and fails; the job
// then ends failed, with nothing delivered and nothing left behind.
TEST(TiffAppendMultiPage, AFailedAppendKeepsThePageAndFailsTheJob) {
  BandJob job(kWidth, kHeight);
  char folder[MAX_PATH] = {};
  ASSERT_EQ(ComGetTempDir(folder), 1);
  const std::string page = std::string(folder) + "\\page.tif";
  WriteBytes(job.RealPath(page), "not a TIFF");
  PageOutputParams* b = job.block();
  b->callType = PAGE_CALL_END_PAGE;
  PageCopyName(b->pageFile, page.c_str());
  b->pageReady = 1;
  EXPECT_EQ(TiffAppendMultiPage(b), -1);
  EXPECT_STREQ(b->pageFile, page.c_str());
  EXPECT_EQ(b->pageReady, 1);
  EXPECT_TRUE(fs::exists(job.RealPath(page)));
  EXPECT_EQ(b->multiPageOpen, 1);
  OutSetError(-1);
  EXPECT_EQ(job.EndJob(), "");
  EXPECT_EQ(b->multiPageLibrary, nullptr);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

}  // namespace
