/*
 * Tests how a page is cut into bands, how the bands are walked and released, and how printed bands
 * end up as pages of a TIFF. The early tests call the height, zoom and plane functions directly
 * with tables of numbers. The later ones drive a BandJob: PrintPage takes an ink function through
 * the banding calls, EndJob closes the job and returns what reached the port, and the resulting
 * pages are read back. Job settings have to be made before the call that reads them, and the probe
 * limit and output flags are shared between tests, so the tests that use them reset them.
 */
#include "driver/render/Band.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/render/testing/BandTestJob.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_memory.h"

namespace band_test {
// Returned by the doubled JobEnsurePage; 0 unless a test changes it.
int gEnsurePageAnswer = 0;
int gEnsurePageCalls = 0;
}  // namespace band_test

// The job controller's page opening, doubled: it answers as told and counts.
int JobEnsurePage(RmPdev*) {
  // The device argument is ignored, so the answer is the same for every job.
  ++band_test::gEnsurePageCalls;
  return band_test::gEnsurePageAnswer;
}

namespace {

using namespace band_test;

// ------------------------------------------------------------ band height

TEST(BandGetHeight, FollowsTheMemoryBudget) {
  // One device serves all rows of the table, so each pass sets both the page-file flag and the
  // probe limit again.
  auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
  ASSERT_NE(t, nullptr);
  struct Case {
    const char* name;
    int pageFile;
    // Stands in for the memory that can be had. With 4800 pixels a row takes 600 bytes, so
    // 10,000,000 bytes hold 16,666 whole rows. Taken down to a multiple of 8 that is 16,664, and
    // the expected 16,672 is one 8-row step more.
    ULONGLONG probeLimit;  // 0: no limit
    DWORD width, height;
    // Never more than the page height: the floor of 8 rows becomes 5 on a 5-row page, and an empty
    // page gives 0.
    DWORD rows;
  } const cases[] = {
      {"a page that fits is one band", 0, 0, 4800, 6600, 6600},
      {"a width not a multiple of 8 is taken down", 0, 0, 4807, 6600, 6600},
      {"the budget of one plane", 0, 0, 4800, 200000, 126672},
      {"two planes share twice the budget", 1, 0, 4800, 200000, 126672},
      {"the probe steps down to what fits", 0, 10000000, 4800, 200000, 16672},
      {"no memory at all gives one 8-row band", 0, 1, 4800, 200000, 8},
      {"the floor never exceeds the page", 0, 1, 4800, 5, 5},
      {"a width below one byte gives the floor", 0, 0, 7, 200000, 8},
      {"an empty page is no band", 0, 0, 4800, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(t->set(kFlagPageFileMode, c.pageFile), 0);
    BandProbeLimitForTest(c.probeLimit);
    EXPECT_EQ(BandGetHeight(&t->pdev, c.width, c.height), c.rows);
  }
  // The limit outlives the test, so it is lifted for those that follow.
  BandProbeLimitForTest(0);
}

// The same 4800 by 200000 page gives 126672 rows without tuning, so any smaller answer here comes
// from the file.
TEST(BandGetHeight, TuningFileLowersTheBand) {
  BandJob job(64, 40);
  // The flag is set before any height is asked for, as the tuning file is consulted only in this
  // mode.
  ASSERT_EQ(job.test().set(kFlagDebugTuning, 1), 0);
  WCHAR path[MAX_PATH] = {};
  ASSERT_EQ(ComGetTuningIniPath(path), 1);
  struct Case {
    const char* name;
    // A value below the computed rows comes out 8 rows higher: 800 gives 808 and 1000 gives 1008.
    const char16_t* bandHi;  // null: the key is missing
    DWORD rows;
  } const cases[] = {
      {"a missing key is written as 1000", nullptr, 1008},
      {"0 leaves the computed rows", u"0", 126672},
      {"above the computed rows leaves them", u"200000", 126672},
      {"800 gives 808 rows", u"800", 808},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null value deletes the key, so the first case really starts without one, whatever the file
    // held.
    WritePrivateProfileStringW(kComTuningSection, kComTuningBandHeight, c.bandHi, path);
    EXPECT_EQ(BandGetHeight(job.pdev(), 4800, 200000), c.rows);
    if (c.bandHi == nullptr) {
      // The default of -1 tells a key that is still missing from one that the height call wrote
      // back.
      EXPECT_EQ(GetPrivateProfileIntW(kComTuningSection, kComTuningBandHeight, -1, path), 1000u);
    }
  }
}

// --------------------------------------------------------------- zoom fit

TEST(BandComputeZoomFit, CodesAndFactors) {
  // The codes name the side that limits the scale: 0 none, 1 height, 2 width, 3 both, and -1 when
  // no scale exists. The factor is target over page, for example 3307 / 6614 = 0.5.
  struct Case {
    const char* name;
    DWORD tw, th, w, h;
    int fit;
    double factor;
  } const cases[] = {
      {"fits already", 2336, 3307, 2000, 3000, 0, 0},
      {"same size", 2336, 3307, 2336, 3307, 0, 0},
      {"height-limited", 2336, 3307, 2336, 6614, 1, 0.5},
      {"width-limited", 2336, 3307, 4672, 3307, 2, 0.5},
      {"both within 8 pixels", 2336, 3307, 4672, 6614, 3, 0.5},
      {"a zero width cannot be scaled", 2336, 3307, 0, 6614, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no case expects, so a factor of 0 shows that the function wrote it.
    double factor = -1;
    EXPECT_EQ(BandComputeZoomFit(c.tw, c.th, c.w, c.h, &factor), c.fit);
    EXPECT_DOUBLE_EQ(factor, c.factor);
  }
}

// ------------------------------------------------------------- band order

TEST(BandSetup, WalksThePageInBandsAndFreesThePlanes) {
  // Each BandSetup call moves one band on and returns the same page block, so the order of the
  // calls is what is tested.
  BandJob job(64, 40);
  ASSERT_EQ(job.test().set(kFlagDebugTuning, 1), 0);
  WCHAR path[MAX_PATH] = {};
  ASSERT_EQ(ComGetTuningIniPath(path), 1);
  // A tuning value of 16 gives bands of 24 rows, so the 40-row page splits into 24 and 16.
  WritePrivateProfileStringW(kComTuningSection, kComTuningBandHeight, u"16", path);
  PageOutputParams* b = BandSetup(job.surface());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->pageNumber, 1);
  EXPECT_EQ(b->pageWidth, 64u);
  EXPECT_EQ(b->pageHeight, 40u);
  EXPECT_EQ(b->bandNumber, 1u);
  EXPECT_EQ(b->bandTop, 0u);
  EXPECT_EQ(b->bandHeight, 24u);
  EXPECT_EQ(b->bandCount, 2u);
  EXPECT_EQ(b->rowBytes, 8u);
  // A plane has one row more than the band: 8 bytes times 24 + 1 rows.
  EXPECT_EQ(b->planeBytes, 8u * 25);
  ASSERT_NE(b->blackPlane, nullptr);
  EXPECT_EQ(b->redPlane, nullptr);
  // Kept to show that the second band writes into the same memory instead of a new plane.
  uint8_t* plane = b->blackPlane;
  ASSERT_EQ(BandSetup(job.surface()), b);
  EXPECT_EQ(b->bandNumber, 2u);
  EXPECT_EQ(b->bandTop, 24u);
  // The bottom is exclusive: top 24 plus 16 rows is 40, the page height.
  EXPECT_EQ(b->bandBottom, 40u);
  EXPECT_EQ(b->bandHeight, 16u);    // the last band is shorter
  EXPECT_EQ(b->blackPlane, plane);  // and reuses the planes
  ASSERT_EQ(BandSetup(job.surface()), b);
  // A call past the last band still returns the block; band number 0 is what marks the end of the
  // page.
  EXPECT_EQ(b->bandNumber, 0u);
  // -1 does not mean that nothing was freed: the black plane is released all the same and its
  // pointer cleared.
  EXPECT_EQ(BandFreePlanes(job.pdev()->jobData), -1);  // no red plane
  EXPECT_EQ(b->blackPlane, nullptr);
}

TEST(BandSetup, RefusesASurfaceWithoutAValidPdev) {
  // A zeroed surface has no device handle behind it, unlike the null surface tested beside it.
  SURFOBJ none{};
  EXPECT_EQ(BandSetup(nullptr), nullptr);
  EXPECT_EQ(BandSetup(&none), nullptr);
  POINTL origin{5, 5};
  // Cleared first, so the code read afterwards can only come from DrvNextBand.
  SetLastError(0);
  EXPECT_EQ(DrvNextBand(&none, &origin), FALSE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(DrvStartBanding(&none, &origin), FALSE);
}

TEST(BandFreePlanes, AnswersWhetherBothWereThere) {
  RmJobData job{};
  // Planes are engine memory.
  job.page.blackPlane = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, 8, 0));
  job.page.redPlane = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, 8, 0));
  EXPECT_EQ(BandFreePlanes(&job), 1);
  EXPECT_EQ(job.page.blackPlane, nullptr);
  EXPECT_EQ(job.page.redPlane, nullptr);
  // With only the red plane present the answer is -1, yet the plane must still be released and its
  // pointer cleared.
  job.page.redPlane = static_cast<uint8_t*>(EngAllocMem(FL_ZERO_MEMORY, 8, 0));
  EXPECT_EQ(BandFreePlanes(&job), -1);
  EXPECT_EQ(job.page.redPlane, nullptr);
  EXPECT_EQ(BandFreePlanes(nullptr), -1);
}

TEST(BandOutputFlags, RecordTheBandOutputAndItsKind) {
  // The flags are shared by the whole process, so an earlier test's output would otherwise be seen
  // here.
  BandOutputFlagsReset();
  // Started at -1 to show that the getter fills in both values, even when they are 0.
  LONG seen = -1, kind = -1;
  BandOutputFlagsGet(&seen, &kind);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(kind, 0);
  BandJob job(64, 16);
  // A diagonal line puts ink on the page, so there is a band to write and record.
  ASSERT_FALSE(job.PrintPage([](LONG x, LONG y) { return x == y; }).empty());
  BandOutputFlagsGet(&seen, &kind);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(kind, 1);
  BandOutputFlagsReset();
  BandOutputFlagsGet(&seen, &kind);
  EXPECT_EQ(seen, 0);
  EXPECT_FALSE(job.EndJob().empty());
}

// --------------------------------------------------------------- TIFF mode

class BandTiffMode : public ::testing::Test {
 protected:
  static constexpr LONG kWidth = 64;
  static constexpr LONG kHeight = 40;
};

// The parameter is the tuning value for the band height; an empty string leaves tuning off, and
// the page is then one band.
class BandTiffPages : public ::testing::TestWithParam<const char16_t*> {};

// Bands of the whole page, or forced to 16 rows (BAND_HI 8).
TEST_P(BandTiffPages, ThreePagesBecomeAThreePageTiffEqualToThePlanes) {
  constexpr LONG kWidth = 64;
  constexpr LONG kHeight = 40;
  const char16_t* bandHi = GetParam();
  // Each function says whether a pixel is inked. It both draws the page and builds the expected
  // picture, so the two cannot drift apart. On the second page the first 16 rows are blank, a
  // whole band when the bands are forced small.
  const std::function<bool(LONG, LONG)> pages[] = {
      [](LONG x, LONG y) { return (x + y) % 5 == 0; },
      // Leading blank bands: ink only in the last band.
      [](LONG x, LONG y) { return y >= 30 && x % 3 == 0; },
      // A page with no drawing at all.
      [](LONG, LONG) { return false; },
  };
  {
    BandJob job(kWidth, kHeight);
    // Tuning is switched on only for a non-empty parameter and before the first page, since the
    // band height is settled when the page is set up.
    if (bandHi[0] != 0) {
      ASSERT_EQ(job.test().set(kFlagDebugTuning, 1), 0);
      WCHAR path[MAX_PATH] = {};
      ASSERT_EQ(ComGetTuningIniPath(path), 1);
      WritePrivateProfileStringW(kComTuningSection, kComTuningBandHeight, bandHi, path);
    }
    for (const auto& ink : pages) {
      const std::vector<DWORD> heights = job.PrintPage(ink);
      ASSERT_FALSE(heights.empty());
      // Forced to 16 rows, the 40-row page takes bands of 16, 16 and 8; otherwise one band holds
      // it all.
      EXPECT_EQ(heights.size(), bandHi[0] != 0 ? 3u : 1u);
    }
    EXPECT_EQ(OutGetError(), 0);
    const std::string port = job.EndJob();
    ASSERT_FALSE(port.empty());
    const std::vector<std::string> read = PagesOf(job.PortFile(), job.root() + "/pages");
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(i);
      // Compared as whole pictures and by position, so a lost blank page, a swapped page or a
      // shifted band would show.
      EXPECT_EQ(read[i], Pbm(kWidth, kHeight, pages[i]));
    }
    // Page and multi-page files are temporary and must be gone once the job has ended.
    EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(BandHeights, BandTiffPages, ::testing::Values(u"", u"8"));

// N-up: (pages per sheet, pages printed, sheets expected).
struct NupCase {
  int perSheet;  // item 295
  int pages;
  int sheets;
};

class BandTiffNup : public ::testing::TestWithParam<NupCase> {};

TEST_P(BandTiffNup, SheetsGatherThePagesAndTheLastSheetComesAtTheJobEnd) {
  const NupCase c = GetParam();
  BandJob job(64, 40);
  // Set before the first page is printed, since it decides how pages are gathered.
  ASSERT_EQ(job.test().set(295, c.perSheet), 0);
  for (int p = 0; p < c.pages; ++p)
    ASSERT_FALSE(job.PrintPage([p](LONG x, LONG y) { return (x + y + p) % 7 == 0; }).empty());
  EXPECT_EQ(OutGetError(), 0);
  ASSERT_FALSE(job.EndJob().empty());
  // In the four-up cases no sheet is ever filled, so their single sheet exists only because the
  // job end writes it out.
  EXPECT_EQ(PageCount(job.PortFile(), job.root()), c.sheets);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(TwoAndFourUp, BandTiffNup,
                         ::testing::Values(NupCase{2, 3, 2}, NupCase{4, 1, 1}, NupCase{4, 2, 1},
                                           NupCase{4, 3, 1}));

// At output resolution 400 the offsets, measured at the rendering
// resolution, are rescaled once, during page 1, and kept for the job.
TEST_F(BandTiffMode, OffsetsAreRescaledOnceOnTheFirstPage) {
  BandJob job(kWidth, kHeight);
  ASSERT_EQ(job.test().set(464, 1), 0);   // output at 400 dpi
  ASSERT_EQ(job.test().set(1310, 1), 0);  // image offset on
  ASSERT_EQ(job.test().set(1302, 0), 0);  // no clipping
  ASSERT_EQ(job.test().set(1285, 0), 0);
  ASSERT_EQ(job.test().set(373, 1), 0);
  // Fills the block from the settings above, so it comes after them and before the offsets, which
  // are put in by hand.
  ASSERT_EQ(PageBlockInit(job.pdev(), job.block()), 1);
  // Confirms that the settings took effect; otherwise the offsets could stay unchanged for another
  // reason.
  ASSERT_EQ(job.block()->clipMode, 0);
  ASSERT_EQ(job.block()->imageOffset, 1);
  job.block()->offsetX = 10;
  job.block()->offsetY = 20;
  const auto ink = [](LONG x, LONG y) { return x == y; };
  ASSERT_FALSE(job.PrintPage(ink).empty());
  // Whole-number arithmetic that drops the remainder. If kDpi were 600, 10 would become 6.
  EXPECT_EQ(job.block()->offsetX, 10 * 400 / kDpi);
  EXPECT_EQ(job.block()->offsetY, 20 * 400 / kDpi);
  ASSERT_FALSE(job.PrintPage(ink).empty());
  // Page 2 must leave the values alone. In the same example a second rescale would turn 6 into 4.
  EXPECT_EQ(job.block()->offsetX, 10 * 400 / kDpi);
  EXPECT_EQ(job.block()->offsetY, 20 * 400 / kDpi);
  EXPECT_EQ(OutGetError(), 0);
  ASSERT_FALSE(job.EndJob().empty());
  EXPECT_EQ(PageCount(job.PortFile(), job.root()), 2);
}

// On an output paper of the roll class, the top and under margins,
// measured at the rendering resolution, are rescaled once, during page 1,
// to output resolution 400 and kept for the job: every page grows by the
// same rescaled margins.
TEST_F(BandTiffMode, MarginsAreRescaledOnceOnTheFirstPage) {
  BandJob job(kWidth, kHeight);
  ASSERT_EQ(job.test().set(464, 1), 0);    // output at 400 dpi
  ASSERT_EQ(job.test().set(262, 274), 0);  // a roll paper as the output paper
  ASSERT_EQ(PageBlockInit(job.pdev(), job.block()), 1);
  // Switches the margins on; this and the two lengths follow PageBlockInit so that it does not
  // overwrite them.
  job.block()->topUnderMargin = 1;
  job.block()->topMargin = 10;
  job.block()->underMargin = 20;
  const auto ink = [](LONG x, LONG y) { return x == y; };
  // The same values are expected after both passes, which is what shows that the second page does
  // not rescale them again.
  for (int page = 0; page < 2; ++page) {
    ASSERT_FALSE(job.PrintPage(ink).empty());
    EXPECT_EQ(job.block()->paperClass, 2);
    EXPECT_EQ(job.block()->topMargin, 10 * 400 / kDpi);
    EXPECT_EQ(job.block()->underMargin, 20 * 400 / kDpi);
  }
  EXPECT_EQ(OutGetError(), 0);
  ASSERT_FALSE(job.EndJob().empty());
  const std::vector<std::string> pages = PagesOf(job.PortFile(), job.root() + "/pages");
  ASSERT_EQ(pages.size(), 2u);
  // Matches the end of the size line in the picture's header, a space, the height and a line
  // break. The height is the rescaled page plus the rescaled margins.
  const std::string size = " " + std::to_string(kHeight * 400 / kDpi + (10 + 20) * 400 / kDpi);
  EXPECT_NE(pages[0].find(size + "\n"), std::string::npos) << pages[0].substr(0, 12);
  // Margins that were added up or rescaled again on page 2 would make its height differ.
  EXPECT_EQ(pages[0], pages[1]);
}

// Printed to a file: the pages are gathered into the multi-page TIFF, which
// becomes the chosen file at the job end; nothing reaches the printer.
TEST_F(BandTiffMode, PrintToFileWritesTheMultiPageTiffToTheChosenFile) {
  BandJob job(kWidth, kHeight, /*withPageLibrary=*/true, /*toFile=*/true);
  ASSERT_NE(job.block(), nullptr);
  for (int p = 0; p < 2; ++p)
    ASSERT_FALSE(job.PrintPage([p](LONG x, LONG y) { return (x * y + p) % 3 == 0; }).empty());
  // An empty string means that no bytes went to the port.
  EXPECT_EQ(job.EndJob(), "");
  const std::string chosen = job.ChosenFile();
  ASSERT_TRUE(fs::exists(chosen)) << chosen;
  EXPECT_EQ(PageCount(chosen, job.root()), 2);
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
}

// The brush bitmap of a band is released with the band, also when the band
// was blank and not written, and at the job end.
TEST_F(BandTiffMode, TheBrushBitmapGoesWithEachBandAndTheJob) {
  BandJob job(kWidth, kHeight);
  RmJobData* record = job.pdev()->jobData;
  POINTL origin{};
  ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
  // Put in by hand in place of a realized brush, so the test needs no drawing and the band stays
  // blank.
  record->bitmapBrush = static_cast<BYTE*>(PSMEM_ALLOC(16));
  // Nothing was drawn, so the band has nothing to write; the brush must be released on this route
  // too.
  ASSERT_EQ(DrvNextBand(job.surface(), &origin), TRUE);
  EXPECT_EQ(record->bitmapBrush, nullptr);
  // A second brush, set with no band call after it, leaves the job end as the only place that can
  // release it.
  record->bitmapBrush = static_cast<BYTE*>(PSMEM_ALLOC(16));
  EXPECT_FALSE(job.EndJob().empty());
  EXPECT_EQ(record->bitmapBrush, nullptr);
}

TEST_F(BandTiffMode, AMissingPageLibraryFailsTheBandAndTheJob) {
  BandJob job(kWidth, kHeight, /*withPageLibrary=*/false);
  POINTL origin{};
  ASSERT_EQ(DrvStartBanding(job.surface(), &origin), TRUE);
  // Sets the leftmost pixel of the first row and marks the band as drawn. A blank band need not be
  // written, so the missing library might otherwise go unnoticed.
  job.block()->blackPlane[0] = 0x80;
  job.block()->bandDrawn = 1;
  EXPECT_EQ(DrvNextBand(job.surface(), &origin), FALSE);
  // The plane is released even though the band failed, so a failed job does not keep its memory.
  EXPECT_EQ(job.block()->blackPlane, nullptr);
  EXPECT_EQ(OutGetError(), -1);
  // The error from the band carries through to the job end, which sends nothing to the port.
  EXPECT_EQ(job.EndJob(), "");
  // No page or multi-page file is left as though it were good.
  EXPECT_EQ(LeftInWorkFolder(), std::vector<std::string>{});
  EXPECT_EQ(job.block()->multiPageLibrary, nullptr);
}

}  // namespace
