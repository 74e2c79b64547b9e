/*
 * Checks the page set-up functions against tables of cases with hand-written results. The tests
 * build a PDEV with the support helpers, set items and fields directly, call one function and
 * compare what it wrote, often starting from values the function would not produce so that an
 * untouched output shows. Tests that need paper sources use SourcePdev, which compiles a small
 * text description into driver data and hooks it into the PDEV. The booklet tests work out the
 * expected transform separately, as a product of literal matrices.
 */
#include "driver/job/JobPageSetup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "driver/common/RenderServices.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/JobSettings.h"
#include "driver/settings/ddd/DddFormat.h"
#include "driver/settings/ddd/DddRecord.h"
#include "driver/settings/defaults/testing/CdddTestModels.h"

namespace {

// Paper sizes in 1/18432 inch.
constexpr LONG kA4Width = 152390;       // 210 mm
// This is 2969.96 tenths before rounding, so the expected 2970 depends on the half that
// JobUnitsToTenthMm adds; plain truncation would give 2969.
constexpr LONG kA4Height = 215521;      // 297 mm
// Letter converts without a remainder: 8.5 x 18432 = 156672 units, which is 2159 tenths.
constexpr LONG kLetterWidth = 156672;   // 8.5 inch
constexpr LONG kLetterHeight = 202752;  // 11 inch

// The same margin goes on all four sides, so the imageable area is smaller than the paper by twice
// the margin on each axis. The landscape flag and the paper record are left for the test to set.
void SetGeometry(PageGeometry* g, LONG width, LONG height, LONG margin) {
  g->paperWidth = width;
  g->paperLength = height;
  g->imageableLeft = margin;
  g->imageableTop = margin;
  g->imageableRight = width - margin;
  g->imageableBottom = height - margin;
}

// A paper record as the driver data reader builds it.
DddPaperRecord Paper(WORD word82, DddPair size, DddPair size2, BYTE kind = 1) {
  // Fields not named here start at zero, so a test that needs size limits or a paper code sets
  // them afterwards. The head kind is required, as JobGetPaperGeometry ignores other records. The
  // default byte1 of 1 is neither variable nor fixed size and therefore counts as fitting.
  DddPaperRecord p{};
  p.head.kind = kDddPaper;
  p.word = word82;
  p.size = size;
  p.size2 = size2;
  p.byte1 = kind;
  return p;
}
// The result points at the argument itself, so the paper record must be a named object that
// outlives the use.
const DddRecord* AsRecord(const DddPaperRecord& p) {
  return reinterpret_cast<const DddRecord*>(&p);
}

TEST(JobGetPageGeometry, ConvertsThePaperInSinglePrecision) {
  struct Case {
    const char* what;
    LONG width, height;
    INT tenthsWidth, tenthsHeight;
  };
  // The last row shows the rounding at the small end: one unit gives (254 + 9216) / 18432 = 0.51,
  // which is cut to 0.
  const Case cases[] = {
      {"A4", kA4Width, kA4Height, 2100, 2970},
      {"Letter", kLetterWidth, kLetterHeight, 2159, 2794},
      {"one unit", 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
    ASSERT_NE(t, nullptr);
    // Item 7 has to be 1 or 2, or the call would return -1 after filling the lengths.
    ASSERT_EQ(t->set(7, 1), kItemOk);
    SetGeometry(&t->pdev.documentGeometry, c.width, c.height, 0);
    t->pdev.job.pageSetup.deliveredPaperId = 9;
    JobSettings job{};
    JobPaperGeometry g{};
    INT orientation = -1, special = -1;
    ASSERT_EQ(JobGetPageGeometry(&t->pdev, &job, &g, &orientation, &special), 0);
    EXPECT_EQ(g.paperId, 9);
    EXPECT_EQ(g.width, c.tenthsWidth);
    EXPECT_EQ(g.height, c.tenthsHeight);
    EXPECT_EQ(g.printableWidth, c.tenthsWidth);
    EXPECT_EQ(g.printableHeight, c.tenthsHeight);
    EXPECT_EQ(g.printableX, 0);
    EXPECT_EQ(g.printableY, 0);
    EXPECT_EQ(g.sizeFits, 1);
    EXPECT_EQ(orientation, 0);
    EXPECT_EQ(special, 0);
  }
}

TEST(JobGetPageGeometry, OrientationMarginsAndSpecialPaper) {
  struct Case {
    const char* what;
    LONG orientationItem;
    LONG landscapeFlag;
    INT explicitMargins;
    SHORT margins[4];
    WORD paperCode;
    int result;
    INT width, height;
    SHORT expected[4];
    INT orientation, special;
  };
  // Item 7 and the landscape flag are separate columns because the function reports the first as
  // the orientation and swaps the lengths by the second. Margins are listed as left, right, top,
  // bottom. In the last row the orientation is expected to stay at its starting -1, while
  // `special` is 0 because it is written before item 7 is examined.
  const Case cases[] = {
      {"portrait", 1, 0, 0, {0, 0, 0, 0}, 9, 0, 2100, 2970, {0, 0, 0, 0}, 0, 0},
      {"landscape output swaps the lengths",
       2,
       1,
       0,
       {0, 0, 0, 0},
       9,
       0,
       2970,
       2100,
       {0, 0, 0, 0},
       1,
       0},
      {"explicit margins are taken",
       1,
       0,
       1,
       {100, 200, 300, 400},
       9,
       0,
       2100,
       2970,
       {100, 200, 300, 400},
       0,
       0},
      {"explicit margins of 3000 + 3000 on a 2100-wide page fall back",
       1,
       0,
       1,
       {3000, 3000, 10, 10},
       9,
       0,
       2100,
       2970,
       {0, 0, 0, 0},
       0,
       0},
      {"explicit margins filling the height fall back",
       1,
       0,
       1,
       {10, 10, 1485, 1485},
       9,
       0,
       2100,
       2970,
       {0, 0, 0, 0},
       0,
       0},
      {"delivered margins are ignored without the setting",
       1,
       0,
       0,
       {100, 200, 300, 400},
       9,
       0,
       2100,
       2970,
       {0, 0, 0, 0},
       0,
       0},
      {"paper code 256 is the special paper",
       1,
       0,
       0,
       {0, 0, 0, 0},
       256,
       0,
       2100,
       2970,
       {0, 0, 0, 0},
       0,
       1},
      {"orientation 3 fails", 3, 0, 0, {0, 0, 0, 0}, 9, -1, 2100, 2970, {0, 0, 0, 0}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->set(7, static_cast<ULONGLONG>(c.orientationItem)), kItemOk);
    // 4000 units come to 55 tenths on each side. The expected margins of 0 therefore show that the
    // imageable area does not affect them.
    SetGeometry(&t->pdev.documentGeometry, kA4Width, kA4Height, 4000);
    t->pdev.documentGeometry.landscape = c.landscapeFlag;
    // The paper code is what counts in this test; the size pairs are just plausible values. The
    // PDEV gets a pointer to this local, which lives until the end of the iteration.
    DddPaperRecord record = Paper(0, {2100, 2970}, {2100, 2970});
    record.paperCode = c.paperCode;
    t->pdev.documentGeometry.paperRecord = const_cast<DddRecord*>(AsRecord(record));
    std::memcpy(t->pdev.job.pageSetup.explicitMargins, c.margins, sizeof c.margins);
    JobSettings job{};
    job.explicitMargins = c.explicitMargins;
    JobPaperGeometry g{};
    INT orientation = -1, special = -1;
    ASSERT_EQ(JobGetPageGeometry(&t->pdev, &job, &g, &orientation, &special), c.result);
    // These two are compared for the failing row as well, since their values after a failure are
    // part of what the table states.
    EXPECT_EQ(orientation, c.orientation);
    EXPECT_EQ(special, c.special);
    if (c.result != 0) continue;
    EXPECT_EQ(g.width, c.width);
    EXPECT_EQ(g.height, c.height);
    EXPECT_EQ(g.marginLeft, c.expected[0]);
    EXPECT_EQ(g.marginRight, c.expected[1]);
    EXPECT_EQ(g.marginTop, c.expected[2]);
    EXPECT_EQ(g.marginBottom, c.expected[3]);
  }
  // One argument at a time is null. The function checks all of them before it reads the PDEV, so
  // an empty one will do.
  auto t = pdev_test::MakeEmptyPdev();
  JobSettings job{};
  JobPaperGeometry g{};
  INT o = 0, s = 0;
  EXPECT_EQ(JobGetPageGeometry(nullptr, &job, &g, &o, &s), -1);
  EXPECT_EQ(JobGetPageGeometry(&t->pdev, nullptr, &g, &o, &s), -1);
  EXPECT_EQ(JobGetPageGeometry(&t->pdev, &job, nullptr, &o, &s), -1);
  EXPECT_EQ(JobGetPageGeometry(&t->pdev, &job, &g, nullptr, &s), -1);
  EXPECT_EQ(JobGetPageGeometry(&t->pdev, &job, &g, &o, nullptr), -1);
}

TEST(JobGetPaperGeometry, TheWholePaperAndWhetherItsSizeFits) {
  struct Case {
    const char* what;
    bool record;
    BYTE kind;
    DddPair minSize, maxSize;
    INT fits;
  };
  // The paper is 2100 x 2970. A range whose two ends are exactly that size passes because the
  // limits are inclusive, while a maximum width of 2099 or a minimum height of 2971 misses by one
  // tenth. The fixed row has wide limits to show that they are not consulted for that kind.
  const Case cases[] = {
      {"no record leaves the flag", false, 0, {0, 0}, {0, 0}, 7},
      {"a fixed paper does not fit", true, 0, {0, 0}, {9999, 9999}, 0},
      {"another kind fits", true, 1, {0, 0}, {0, 0}, 1},
      {"a variable paper inside its range", true, 2, {2100, 2970}, {2100, 2970}, 1},
      {"a variable paper too wide", true, 2, {1000, 1000}, {2099, 4000}, 0},
      {"a variable paper too short", true, 2, {1000, 2971}, {3000, 4000}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto t = pdev_test::MakeSamplePdev("KRTM35.DDD");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->set(262, 9), kItemOk);
    // The margin makes the imageable area smaller than the paper, so the printable size of 2100 x
    // 2970 below proves that the whole paper is reported.
    SetGeometry(&t->pdev.outputGeometry, kA4Width, kA4Height, 4000);
    DddPaperRecord record = Paper(0, {2100, 2970}, {2100, 2970}, c.kind);
    record.minSize = c.minSize;
    record.maxSize = c.maxSize;
    if (c.record) t->pdev.outputGeometry.paperRecord = const_cast<DddRecord*>(AsRecord(record));
    JobSettings job{};
    JobPaperGeometry g{};
    // The function writes 0 or 1 here, so a 7 that survives means the flag was not touched.
    g.sizeFits = 7;
    ASSERT_EQ(JobGetPaperGeometry(&t->pdev, &job, &g), 0);
    EXPECT_EQ(g.paperId, 9);
    EXPECT_EQ(g.width, 2100);
    EXPECT_EQ(g.height, 2970);
    EXPECT_EQ(g.printableWidth, 2100);
    EXPECT_EQ(g.printableHeight, 2970);
    EXPECT_EQ(g.printableX, 0);
    EXPECT_EQ(g.marginLeft + g.marginRight + g.marginTop + g.marginBottom, 0);
    EXPECT_EQ(g.sizeFits, c.fits);
  }
}

TEST(JobGetPaperKind, LettersAndSizes) {
  struct Case {
    const char* what;
    bool record;
    WORD word82;
    DddPair size, size2;
    int result;
    BYTE kind;
    INT width, height;
  };
  // The rows separate the letter from the size pairs. Unequal pairs matter only for a letter other
  // than 'Q', and the failing row still expects 'L' because the kind is written before the pairs
  // are compared.
  const Case cases[] = {
      {"no record", false, 0, {0, 0}, {0, 0}, 0, 'Q', 2100, 2970},
      {"a record without a letter", true, 0, {1, 2}, {3, 4}, 0, 'Q', 2100, 2970},
      {"'L' with equal pairs reports no size", true, 'L', {2100, 2970}, {2100, 2970}, 0, 'L', 0, 0},
      {"'L' with unequal pairs fails", true, 'L', {2100, 2970}, {2000, 2970}, -1, 'L', 0, 0},
      {"'Q' with unequal pairs keeps the page size", true, 'Q', {1, 2}, {3, 4}, 0, 'Q', 2100, 2970},
      {"'Q' with equal pairs keeps the page size", true, 'Q', {1, 2}, {1, 2}, 0, 'Q', 2100, 2970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JobPaperGeometry g{};
    g.width = 2100;
    g.height = 2970;
    const DddPaperRecord record = Paper(c.word82, c.size, c.size2);
    BYTE kind = 0;
    // The sizes start at -1, so an expected 0 has to be written by the function.
    INT size[2] = {-1, -1};
    ASSERT_EQ(JobGetPaperKind(&g, c.record ? AsRecord(record) : nullptr, &kind, size), c.result);
    EXPECT_EQ(kind, c.kind);
    if (c.result != 0) continue;
    EXPECT_EQ(size[0], c.width);
    EXPECT_EQ(size[1], c.height);
  }
  // The second part goes through JobGetPaperSizeMm, which takes the record from the PDEV's output
  // geometry instead of an argument.
  auto t = pdev_test::MakeEmptyPdev();
  DddPaperRecord letter = Paper('L', {2159, 2794}, {2159, 2794});
  t->pdev.outputGeometry.paperRecord = const_cast<DddRecord*>(AsRecord(letter));
  JobPaperGeometry g{};
  g.width = 2159;
  g.height = 2794;
  BYTE kind = 0;
  float mm[2] = {-1, -1};
  ASSERT_EQ(JobGetPaperSizeMm(&t->pdev, &g, &kind, mm), 0);
  EXPECT_EQ(kind, 'L');
  EXPECT_EQ(mm[0], 0.0f);
  // Without the record the same page falls back to 'Q' and its own size, 2159 / 10 = 215.9 mm.
  // That number has no exact binary form, hence the tolerant float comparison, whereas the 0 above
  // is exact.
  t->pdev.outputGeometry.paperRecord = nullptr;
  ASSERT_EQ(JobGetPaperSizeMm(&t->pdev, &g, &kind, mm), 0);
  EXPECT_EQ(kind, 'Q');
  EXPECT_FLOAT_EQ(mm[0], 215.9f);
  EXPECT_FLOAT_EQ(mm[1], 279.4f);
}

// Driver data with paper sources whose (paper code, value) lists give the
// sheet a source prefers.
std::string SourceRecords(DWORD capabilities) {
  // `papers` and `list2` run in parallel: source 2 gives paper 9 the value 2 and paper 12 the
  // value 1. Sources 1 and 15 have no list, and there is no source 3, so the tests can reach the
  // fallback and the missing record. The capabilities go into field 26, the one that
  // Capabilities() reads.
  return "identification \"turns\"\nversion \"Version:1.2.0\"\ndata-level 6000\n"
         "model-name \"Turns\"\n"
         "field 26 u32 " +
         std::to_string(capabilities) +
         "\n"
         "size 1 2100 2970\n"
         "source 1 \"Tray 1\" size=1 word=0x11\n"
         "source 2 \"Tray 2\" size=1 word=0x22 papers=9,12 list2=2,1\n"
         "source 4 \"Bypass Tray\" size=1 word=0x44 papers=9 list2=3\n"
         "source 5 \"Tray 5\" size=1 word=0x55 papers=8 list2=1\n"
         "source 6 \"Tray 6\" size=1 word=0x66 papers=9 list2=3\n"
         "source 7 \"Auto\" size=1 word=0x77 papers=9 list2=9\n"
         "source 15 \"Form\" size=1 word=0x1F\n";
}

// A PDEV over compiled driver data, the files open for its life.
struct SourcePdev {
  // The folder is the first member and so the last to be destroyed. The destructor body runs
  // before that and closes the instance, so the files are closed while their folder still exists.
  cddd_test::Folder folder;
  DddInstance* instance = nullptr;
  std::unique_ptr<pdev_test::TestPdev> t;
  // GoogleTest's ASSERT macros cannot be used in a constructor, since they return from the
  // function. Failures are recorded with EXPECT here, and the tests must check ok() before they
  // use the PDEV.
  explicit SourcePdev(DWORD capabilities) : t(pdev_test::MakeSamplePdev("KRTM35.DDD")) {
    EXPECT_TRUE(folder.Compile(SourceRecords(capabilities), "TURNS.DDD", "", ""));
    instance = CdddOpenPath(folder.wide("TURNS.DDD").c_str());
    EXPECT_NE(instance, nullptr);
    if (instance != nullptr && t != nullptr) {
      // The PDEV borrows these files from the instance and does not own them through these
      // pointers. From here on, source lookups see the compiled text above.
      t->pdev.modelFile = instance->model;
      t->pdev.commonFile = instance->common;
    }
  }
  ~SourcePdev() { CdddClose(instance); }
  bool ok() const { return instance != nullptr && t != nullptr; }
  RmPdev* pdev() { return &t->pdev; }
};

TEST(JobGetSourceCode, TheCodeOfTheSourcesRecord) {
  SourcePdev p(0);
  ASSERT_TRUE(p.ok());
  struct Case {
    WORD source;
    int result;
    BYTE code;
  };
  // No source in the driver data has the code 0xEE, so the last two rows also show that a failed
  // call leaves `code` alone. Source 3 and source 0 have no record.
  const Case cases[] = {{1, 0, 0x11}, {4, 0, 0x44}, {15, 0, 0x1F}, {3, -1, 0xEE}, {0, -1, 0xEE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    BYTE code = 0xEE;
    EXPECT_EQ(JobGetSourceCode(p.pdev(), c.source, &code), c.result);
    EXPECT_EQ(code, c.code);
  }
  BYTE code = 0;
  EXPECT_EQ(JobGetSourceCode(nullptr, 1, &code), -1);
  EXPECT_EQ(JobGetSourceCode(p.pdev(), 1, nullptr), -1);
  // An empty PDEV has no model file, so the lookup ends before any data is read.
  auto empty = pdev_test::MakeEmptyPdev();
  EXPECT_EQ(JobGetSourceCode(&empty->pdev, 1, &code), -1);  // no driver data
}

TEST(JobSelectPaperSource, ByCapabilityAndTheFirstPage) {
  struct Case {
    const char* what;
    DWORD capabilities;
    WORD item13, item265;
    WORD pageIndex;
    WORD pagesPerSide;
    INT booklet;
    WORD firstBefore;
    WORD source, firstAfter;
  };
  // Capability 0x10 makes item 13 the first choice, 0 makes it item 265. The earlier first source
  // is 7, which neither item ever holds, so a 7 in the result can come only from firstPaperSource.
  // On page 3 that value must also survive; on page 0 it is replaced even for a booklet.
  const Case cases[] = {
      {"the devmode source", 0x10, 2, 4, 0, 1, 0, 0, 2, 2},
      {"the form source takes the tray", 0x10, 15, 4, 0, 1, 0, 0, 4, 4},
      {"the tray", 0, 2, 4, 0, 1, 0, 0, 4, 4},
      {"tray 258 takes the devmode source", 0, 2, 258, 0, 1, 0, 0, 2, 2},
      {"a later page keeps the first page's source", 0, 2, 4, 3, 1, 0, 7, 4, 7},
      {"two pages per side use the first page's source", 0, 2, 4, 3, 2, 0, 7, 7, 7},
      {"a booklet uses the first page's source", 0, 2, 4, 3, 1, 1, 7, 7, 7},
      {"a booklet's first page sets it", 0, 2, 4, 0, 1, 1, 7, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The capabilities are part of the compiled data, so a fresh set is built for each row.
    SourcePdev p(c.capabilities);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.t->set(13, c.item13), kItemOk);
    ASSERT_EQ(p.t->set(265, c.item265), kItemOk);
    p.pdev()->job.state.counters.physicalPageIndex = c.pageIndex;
    JobSettings job{};
    job.pagesPerSide = c.pagesPerSide;
    job.booklet = c.booklet;
    job.firstPaperSource = c.firstBefore;
    WORD source = 0;
    ASSERT_EQ(JobSelectPaperSource(p.pdev(), &job, &source), 0);
    EXPECT_EQ(source, c.source);
    EXPECT_EQ(job.firstPaperSource, c.firstAfter);
  }
}

TEST(JobGetSheetTurn, PreferredSheetAgainstThePagesOwn) {
  struct Case {
    const char* what;
    WORD item326, item344;
    WORD outputPaper;
    SHORT logicalPaper;
    WORD source;
    INT landscape;
    WORD pagesPerSide;
    INT booklet;
    ULONGLONG item4620;
    int turn;
  };
  // Rows with a pair in item 326 or 344 are settled without the driver data. Where both are set to
  // opposite preferences, item 326 must win: 0x404 with 0x101 still prefers landscape. The
  // remaining rows leave both at 0 and so depend on the source and its list. Papers 267 and 305
  // carry a different logical paper, which is the one that has to be looked up.
  const Case cases[] = {
      {"0x303 prefers landscape: a portrait page turns", 0x303, 0, 9, 9, 1, 0, 1, 0, 0, 1},
      {"0x303 and a landscape page", 0x303, 0, 9, 9, 1, 1, 1, 0, 0, 0},
      {"0x404 prefers landscape", 0x404, 0x101, 9, 9, 1, 0, 1, 0, 0, 1},
      {"0x101 prefers portrait", 0x101, 0x303, 9, 9, 1, 0, 1, 0, 0, 0},
      {"0x202 prefers portrait: a landscape page turns", 0x202, 0, 9, 9, 1, 1, 1, 0, 0, 1},
      {"0x606 on paper 9 prefers landscape", 0x606, 0, 9, 9, 1, 0, 1, 0, 0, 1},
      {"0x606 on paper 13 prefers landscape", 0x606, 0, 13, 13, 1, 0, 1, 0, 0, 1},
      {"0x606 on paper 8 prefers portrait", 0x606, 0, 8, 8, 1, 0, 1, 0, 0, 0},
      {"0x606 on paper 12 prefers portrait", 0x606, 0, 12, 12, 1, 1, 1, 0, 0, 1},
      {"0x606 on another paper tries item 344", 0x606, 0x101, 5, 5, 1, 1, 1, 0, 0, 1},
      {"two pages per side turn the page's own kind", 0x101, 0, 9, 9, 1, 0, 2, 0, 0, 1},
      {"eight pages per side too", 0x101, 0, 9, 9, 1, 0, 8, 0, 0, 1},
      {"four pages per side do not", 0x101, 0, 9, 9, 1, 0, 4, 0, 0, 0},
      {"a booklet counts as two", 0x303, 0, 9, 9, 1, 0, 1, 1, 0, 0},
      {"the driver data: source 2 with paper 9 prefers landscape", 0, 0, 9, 9, 2, 0, 1, 0, 0, 1},
      {"the driver data: source 2 with paper 12 prefers portrait", 0, 0, 12, 12, 2, 0, 1, 0, 0, 0},
      {"the fit papers use the logical page's paper", 0, 0, 267, 9, 2, 0, 1, 0, 0, 1},
      {"the fit papers use the logical page's paper (305)", 0, 0, 305, 12, 2, 1, 1, 0, 0, 1},
      {"source 4, value 3, item 4620 = 1 prefers landscape", 0, 0, 9, 9, 4, 0, 1, 0, 1, 1},
      {"source 4, value 3, item 4620 = 0 prefers portrait", 0, 0, 9, 9, 4, 0, 1, 0, 0, 0},
      {"source 4, value 3, item 4620 = 0, landscape page", 0, 0, 9, 9, 4, 1, 1, 0, 0, 1},
      {"source 4, value 3, item 4620 = 2 prefers portrait", 0, 0, 9, 9, 4, 0, 1, 0, 2, 0},
      {"value 3 on another source prefers landscape", 0, 0, 9, 9, 6, 0, 1, 0, 0, 1},
      {"value 3 on another source, landscape page", 0, 0, 9, 9, 6, 1, 1, 0, 1, 0},
      {"no entry for the paper: the source number 1", 0, 0, 9, 9, 1, 1, 1, 0, 0, 1},
      {"no entry for the paper: the source number 5 is no preference", 0, 0, 9, 9, 5, 0, 1, 0, 0,
       0},
      {"a value of 9 is no preference", 0, 0, 9, 9, 7, 0, 1, 0, 0, 0},
      {"no record for the source", 0, 0, 9, 9, 3, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // JobGetSheetTurn does not look at the capabilities, so 0 serves for all rows.
    SourcePdev p(0);
    ASSERT_TRUE(p.ok());
    ASSERT_EQ(p.t->set(262, c.outputPaper), kItemOk);
    ASSERT_EQ(p.t->set(4620, c.item4620), kItemOk);
    // The function takes these values from the PDEV's own job area rather than from arguments, so
    // a row is set up by writing straight into it.
    RmJobArea& job = p.pdev()->job;
    job.settings.item326 = c.item326;
    job.settings.item344 = c.item344;
    job.settings.pagesPerSide = c.pagesPerSide;
    job.settings.booklet = c.booklet;
    job.pageSetup.logicalPage.paperId = c.logicalPaper;
    job.pageSetup.landscape = c.landscape;
    job.state.paperSource = c.source;
    EXPECT_EQ(JobGetSheetTurn(p.pdev()), c.turn);
  }
  auto empty = pdev_test::MakeEmptyPdev();
  EXPECT_EQ(JobGetSheetTurn(&empty->pdev), 0);  // no pair, no driver data
  EXPECT_EQ(JobGetSheetTurn(nullptr), 0);
}

// The product a then b, written out.
LayoutTransform Product(const LayoutTransform& a, const LayoutTransform& b) {
  // Points are row vectors, so `a` acts first. Its offset passes through the 2 x 2 part of `b`
  // before the offset of `b` is added, which is why swapping the arguments gives another result.
  const float* x = a.m;
  const float* y = b.m;
  return {{x[0] * y[0] + x[1] * y[2], x[0] * y[1] + x[1] * y[3], x[2] * y[0] + x[3] * y[2],
           x[2] * y[1] + x[3] * y[3], x[4] * y[0] + x[5] * y[2] + y[4],
           x[4] * y[1] + x[5] * y[3] + y[5]}};
}

struct Point {
  float x, y;
};
// Same convention as Product: m[4] and m[5] are the offset. The turn {0, 1, -1, 0, H, 0} takes (x,
// y) to (H - y, x), so the origin lands on (H, 0).
Point Apply(const LayoutTransform& t, Point p) {
  return {t.m[0] * p.x + t.m[2] * p.y + t.m[4], t.m[1] * p.x + t.m[3] * p.y + t.m[5]};
}

// A booklet of A4 pages on A3 sheets at 600 dpi.
JobPageSetup BookletSetup(INT landscape, INT item382Class) {
  // Margins, items 268 and 269 and zoomGiven stay 0 from the initialisation, so they add no shift.
  // The sheet keeps its 2970 x 4200 in both cases while the page swaps its sides; half of that
  // sheet is 2970 x 2100, the size of one A4 page lying on its side.
  JobPageSetup s{};
  JobPaperGeometry& page = s.logicalPage;
  page.width = landscape != 0 ? 2970 : 2100;
  page.height = landscape != 0 ? 2100 : 2970;
  page.printableWidth = page.width;
  page.printableHeight = page.height;
  JobPaperGeometry& paper = s.paper;
  paper.width = 2970;
  paper.height = 4200;
  paper.printableWidth = 2970;
  paper.printableHeight = 4200;
  s.landscape = landscape;
  s.orientation = landscape;
  s.resolutionX = 600;
  s.resolutionY = 600;
  s.zoom = 100;
  s.item382Class = item382Class;
  s.bookletBinding = 1;
  return s;
}

TEST(BookletPlacementTransform, IsThePageTransformTurnedAndScaled) {
  // The expected lengths are worked out here without the layout module: 4200 tenths at 600 dpi are
  // about 9921.26 pixels, and 2970 tenths about 7015.75.
  const float sheetHeight = 4200.0f * 600.0f / 254.0f;  // pixels
  const float sheetWidth = 2970.0f * 600.0f / 254.0f;
  const float scale = 72.0f / 600.0f;
  const LayoutTransform turn{{0, 1, -1, 0, sheetHeight, 0}};
  const LayoutTransform toPoints{{scale, 0, 0, scale, 0, 0}};
  // Scaling to points also turns the y axis over: y becomes 841.89 - y, with the turned sheet's
  // height in points as the offset.
  const LayoutTransform flip{{1, 0, 0, -1, 0, sheetWidth * scale}};
  JobSettings job{};
  job.booklet = 1;
  for (INT landscape : {0, 1}) {
    // One even and one odd page, so that both branches of the class mapping are used.
    for (WORD pageIndex : {4, 5}) {
      float centreX[2] = {0, 0};
      for (WORD half : {0, 1}) {
        SCOPED_TRACE(testing::Message()
                     << "landscape " << landscape << " page " << pageIndex << " half " << half);
        // Class 1 changes under both odd-page tables, to 2 for landscape and to 0 for portrait, so
        // a mapping that was skipped or taken from the wrong table would show.
        const JobPageSetup setup = BookletSetup(landscape, 1);
        BookletPlacement placement{};
        ASSERT_EQ(JobBuildPlacement(&placement, &job, &setup, half, 0, pageIndex), 0);
        // The binding class of an odd page is mapped across the fold.
        EXPECT_EQ(placement.bindingClass, pageIndex % 2 == 0 ? 1 : landscape != 0 ? 2 : 0);
        EXPECT_FLOAT_EQ(placement.layout.sheetHeight, sheetHeight);
        LayoutTransform page{};
        // The untouched page transform comes from the layout module with the same cell number,
        // half + 1, that BookletPlacementTransform passes. The test therefore covers the steps
        // added after it.
        ASSERT_EQ(LayoutBuildPageTransform(&page, &placement.layout, half + 1, 1), 0);
        // The order is fixed: turn in pixels, scale to points, then flip. The turn's offset is in
        // pixels and the flip's in points, so neither can change places with the scaling.
        const LayoutTransform expected = Product(Product(Product(page, turn), toPoints), flip);
        LayoutTransform t{};
        ASSERT_EQ(BookletPlacementTransform(&t, &placement), 0);
        // Offsets can reach about a thousand points, where single precision moves in steps of
        // roughly 0.0001, so a small absolute tolerance is used instead of equality.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(t.m[i], expected.m[i], 1e-3f) << i;
        // The page's centre lies on the turned sheet, in its own half.
        const PageLayoutRecord& r = placement.layout;
        // The centre is taken from the image edges of the placement, which are in page pixels, and
        // sent through the finished transform. It is compared below with a sheet of about 1190.55
        // x 841.89 points.
        const Point c =
            Apply(t, {(r.imageLeft + r.imageRight) / 2, (r.imageTop + r.imageBottom) / 2});
        EXPECT_GT(c.x, 0.0f);
        EXPECT_LT(c.x, sheetHeight * scale);
        EXPECT_GT(c.y, 0.0f);
        EXPECT_LT(c.y, sheetWidth * scale);
        centreX[half] = c.x;
      }
      // The two halves lie on opposite sides of the fold.
      const float fold = sheetHeight * scale / 2;
      // The product is negative exactly when one centre is left of the fold, at about 595.28
      // points, and the other right of it. Which half lies on which side is left open.
      EXPECT_LT((centreX[0] - fold) * (centreX[1] - fold), 0.0f);
    }
  }
}

TEST(JobBuildPlacement, RefusesWhatItCannotPlace) {
  JobSettings job{};
  const JobPageSetup setup = BookletSetup(0, 1);
  BookletPlacement placement{};
  EXPECT_EQ(JobBuildPlacement(nullptr, &job, &setup, 0, 0, 0), -1);
  EXPECT_EQ(JobBuildPlacement(&placement, nullptr, &setup, 0, 0, 0), -1);
  EXPECT_EQ(JobBuildPlacement(&placement, &job, nullptr, 0, 0, 0), -1);
  EXPECT_EQ(JobBuildPlacement(&placement, &job, &setup, 2, 0, 0), -1);
  // Class 5 is one past the five-entry tables, and page index 1 is odd, the case in which they
  // would be read. The refusal must therefore come before the lookup.
  const JobPageSetup badClass = BookletSetup(0, 5);
  EXPECT_EQ(JobBuildPlacement(&placement, &job, &badClass, 0, 0, 1), -1);
  // Without a resolution every length is 0: the layout refuses it.
  JobPageSetup noResolution = BookletSetup(0, 1);
  noResolution.resolutionX = noResolution.resolutionY = 0;
  // Building still succeeds, because JobBuildPlacement does not check the resolution; the failure
  // appears one step later in BookletPlacementTransform.
  ASSERT_EQ(JobBuildPlacement(&placement, &job, &noResolution, 0, 0, 0), 0);
  LayoutTransform t{};
  EXPECT_EQ(BookletPlacementTransform(&t, &placement), -1);
  EXPECT_EQ(BookletPlacementTransform(nullptr, &placement), -1);
  EXPECT_EQ(BookletPlacementTransform(&t, nullptr), -1);
}

// Fixes the order and the in-place result that BookletPlacementTransform relies on: the first
// operand is overwritten with first times second.
TEST(LayoutConcatTransform, IsTheLiteralProduct) {
  LayoutTransform a{{1, 2, 3, 4, 5, 6}};
  const LayoutTransform b{{7, 8, 9, 10, 11, 12}};
  LayoutConcatTransform(&a, &b);
  // The first value is 1 x 7 + 2 x 9 = 25, and the x offset is 5 x 7 + 6 x 9 + 11 = 100. Small
  // whole numbers are exact in a float, so plain equality works.
  const float expected[] = {25, 28, 57, 64, 100, 112};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(a.m[i], expected[i]) << i;
}

}  // namespace
