/*
 * Checks the order, flags and partner pages with which the replays hand on their sides, without
 * rendering anything. StoredJob fills a real job store on a test channel and hooks RecordSide in
 * place of JobReplaySide, so a test sets the job's mode, runs a replay and compares the recorded
 * SideCalls. Page ends, page starts and drawing switches are watched through the virtual printer
 * doubles. The hook and its target are globals, so only one StoredJob may live at a time.
 */
#include "driver/job/JobReplay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/JobData.h"
#include "driver/job/JobPageRecord.h"
#include "driver/job/testing/JobChannelTest.h"
#include "driver/job/testing/JobObjectDoubles.h"
#include "driver/job/testing/VpRecorder.h"

namespace {

using job_test::VpCall;

// One side as the replays hand it on.
struct SideCall {
  // Page numbers are kept signed, so that the markers read as small negatives: 0xFFFF, no other
  // page, becomes -1 and the blank half becomes -100.
  int page;
  int flags;
  int other;
  bool placed;
  LayoutTransform placement;
};
// The hook is a plain function pointer and cannot carry an object, so RecordSide finds the current
// job's list here.
std::vector<SideCall>* gSides = nullptr;

int RecordSide(RmPdev*, WORD firstPage, int flags, const LayoutTransform* placement,
               WORD secondPage, INT, WORD) {
  SideCall call{static_cast<SHORT>(firstPage),
                flags,
                static_cast<SHORT>(secondPage),
                placement != nullptr,
                {}};
  // The transform is copied because the pointer leads to a local of the replay, which is gone once
  // the test looks at it.
  if (placement != nullptr) call.placement = *placement;
  gSides->push_back(call);
  return 0;
}

// A job at its end with `count` pages stored from page `first`, each with
// its page record, and the replays' sides recorded.
class StoredJob {
 public:
  StoredJob(WORD first, WORD count) {
    gSides = &sides_;
    previous_ = JobReplaySetSideForTest(RecordSide);
    EXPECT_EQ(channel_.Open(), 0);
    RmPdev* p = pdev();
    // The address of a plain int serves as the printer's identity. It must not be null-like or
    // change during a replay, since DrawingOff compares it before restoring the drawing state.
    p->objects.virtualPrinter = reinterpret_cast<VirtualPrinter*>(&vpToken_);
    JobPageSetup& setup = p->job.pageSetup;
    for (JobPaperGeometry* g : {&setup.logicalPage, &setup.paper}) {
      g->width = g->printableWidth = 2100;
      g->height = g->printableHeight = 2970;
      g->sizeFits = 1;
    }
    setup.resolutionX = setup.resolutionY = 100;
    setup.pagesPerSide = 1;
    setup.bookletBinding = 1;
    // A 3 x 3 grid, the source of the nine sides expected from one poster page.
    setup.posterTilesAcross = setup.posterTilesDown = 3;
    JobSettings& job = p->job.settings;
    job.sidesPerSheet = 1;
    job.pagesPerSide = 1;
    job.copies = 1;
    job.colourMode = 1;
    EXPECT_EQ(JobStoreOpen(p, first, 4), 0);
    for (WORD i = 0; i < count; ++i) {
      const WORD page = static_cast<WORD>(first + i);
      EXPECT_EQ(JobStoreBeginPage(p, page, 1, 0x02, 0, 0, 0), 0);
      // Booklet and poster replays fetch the geometry from this record, so a page without one
      // could not be placed.
      EXPECT_EQ(JobStoreSetPageRecord(p, &setup.logicalPage, 0, page), 0);
      EXPECT_EQ(JobStoreEndPage(p, page), 0);
    }
    // The replays take their range from these two counters, which must match the pages just
    // stored: first 4 and count 2 mean pages 4 and 5.
    p->job.state.counters.firstStoredPage = first;
    p->job.state.counters.storedPageCount = count;
  }
  ~StoredJob() {
    // The store is closed in the destructor's body, while the channel that owns the PDEV still
    // exists.
    JobStoreClose(pdev());
    JobReplaySetSideForTest(previous_);
    gSides = nullptr;
  }
  StoredJob(const StoredJob&) = delete;
  StoredJob& operator=(const StoredJob&) = delete;

  RmPdev* pdev() { return channel_.pdev(); }
  JobSettings& settings() { return channel_.pdev()->job.settings; }
  const std::vector<SideCall>& sides() const { return sides_; }
  std::vector<int> pages() const {
    std::vector<int> v;
    for (const SideCall& s : sides_) v.push_back(s.page);
    return v;
  }
  job_test::VpRecorder& calls() { return recorder_; }

 private:
  job_test::JobChannel channel_;
  job_test::VpRecorder recorder_;
  int vpToken_ = 0;
  std::vector<SideCall> sides_;
  JobReplaySideFn previous_ = nullptr;
};

enum Mode { kCopies, kPoster, kBooklet };

// Runs each mode through JobReplayCopies, the entry that also makes the passes and switches
// drawing off, and compares whole sequences, so a swapped pair of halves or sections fails as
// surely as a missing page.
TEST(JobReplay, HandsPagesTilesAndHalvesOnInTheirOrder) {
  struct Case {
    const char* what;
    Mode mode;
    WORD first, count;
    WORD copies;
    bool reverse;
    WORD sheetsPerSection;
    std::vector<int> pages;  // the page of each side handed on
    std::vector<int> flags;
    std::vector<int> others;  // empty: not checked
    int blankSides;           // sides emitted blank
  };
  // Expected flags: 1 is a page alone, 9 a placed tile or the first half of a side, 14 the second
  // half, 15 a half whose neighbour is blank. Booklet halves go out with the higher page first,
  // hence 4 before 3.
  const Case cases[] = {
      {"3 driver copies of 2 pages in reverse",
       kCopies,
       0,
       2,
       3,
       true,
       0,
       {1, 0, 1, 0, 1, 0},
       {1, 1, 1, 1, 1, 1},
       {-1, -1, -1, -1, -1, -1},
       0},
      {"2 pages in order", kCopies, 4, 2, 1, false, 0, {4, 5}, {1, 1}, {}, 0},
      {"3 x 3 poster",
       kPoster,
       0,
       1,
       1,
       false,
       0,
       {0, 0, 0, 0, 0, 0, 0, 0, 0},
       {9, 9, 9, 9, 9, 9, 9, 9, 9},
       {},
       0},
      {"booklet of 5 pages",
       kBooklet,
       0,
       5,
       1,
       false,
       0,
       // sides (3, 4), (-, 2), (1, -), (-, 0)
       {4, 3, 2, 1, 0},
       {9, 14, 15, 15, 15},
       {3, 4, -100, -100, -100},
       0},
      {"booklet of one page", kBooklet, 0, 1, 1, false, 0, {0}, {15}, {-100}, 1},
      {"booklet of one page, reversed", kBooklet, 0, 1, 1, true, 0, {0}, {15}, {-100}, 0},
      {"sections of 1 sheet over 10 pages",
       kBooklet,
       0,
       10,
       2,
       false,
       1,
       // two copies of the ranges 0-3, 4-7 and 8-9
       {2, 1, 3, 0, 6, 5, 7, 4, 9, 8, 2, 1, 3, 0, 6, 5, 7, 4, 9, 8},
       {9, 14, 9, 14, 9, 14, 9, 14, 15, 15, 9, 14, 9, 14, 9, 14, 9, 14, 15, 15},
       {},
       0},
      {"sections of 1 sheet over 10 pages, reversed",
       kBooklet,
       0,
       10,
       1,
       true,
       1,
       // the ranges 8-9, 4-7 and 0-3, each from its outermost spread
       {8, 9, 7, 4, 6, 5, 3, 0, 2, 1},
       {15, 15, 9, 14, 9, 14, 9, 14, 9, 14},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new job for each case keeps recorded sides and printer calls from running into the next
    // one.
    StoredJob job(c.first, c.count);
    JobSettings& s = job.settings();
    s.copies = c.copies;
    s.driverCopies = c.copies > 1 ? 1 : 0;
    s.reverseOrder = c.reverse ? 1 : 0;
    // Sections are only formed when the job stores its pages. Both section cases meet this, one
    // through its 2 copies and the other through reverse order; otherwise their 10 pages would be
    // a single range.
    s.storePages = c.copies > 1 || c.reverse ? 1 : 0;
    s.poster = c.mode == kPoster ? 1 : 0;
    s.booklet = c.mode == kBooklet ? 1 : 0;
    s.bookletOrderReversed = 0;
    s.bookletSections = c.sheetsPerSection != 0 ? 1 : 0;
    s.sheetsPerSection = c.sheetsPerSection;
    EXPECT_EQ(JobReplayCopies(job.pdev()), 0);
    EXPECT_EQ(job.pages(), c.pages);
    std::vector<int> flags, others;
    for (const SideCall& side : job.sides()) {
      flags.push_back(side.flags);
      others.push_back(side.other);
    }
    EXPECT_EQ(flags, c.flags);
    if (!c.others.empty()) {
      EXPECT_EQ(others, c.others);
    }
    int blank = 0;
    // RecordSide starts no page on the printer, so the page starts counted here stem from blank
    // sides, which bypass the hook; colour class 3 marks them.
    for (const VpCall& call : job.calls().of(VpCall::kPageStart)) blank += call.colourClass == 3;
    EXPECT_EQ(blank, c.blankSides);
    // The drawing switch is off while the replay runs and back afterwards.
    const std::vector<VpCall> drawing = job.calls().of(VpCall::kDrawing);
    // At least one call switches drawing off and another restores it.
    ASSERT_GE(drawing.size(), 2u);
    EXPECT_EQ(drawing.front().value, 0);
    EXPECT_EQ(job.calls().drawing, 1);
  }
}

// Calls JobReplayStoredPages directly for one poster page and compares the two directions by
// placement, since the page number is 0 for all nine tiles.
TEST(JobReplay, PosterTilesRunBackwardsInReverseOrder) {
  std::vector<SideCall> forward;
  for (bool reverse : {false, true}) {
    StoredJob job(0, 1);
    job.settings().poster = 1;
    job.settings().reverseOrder = reverse ? 1 : 0;
    job.settings().storePages = 1;
    ASSERT_EQ(JobReplayStoredPages(job.pdev()), 0);
    ASSERT_EQ(job.sides().size(), 9u);
    for (const SideCall& s : job.sides()) EXPECT_TRUE(s.placed);
    if (!reverse) {
      // Copied because the job and its list end with this pass of the loop, while the reverse pass
      // still needs them.
      forward = job.sides();
      // Every tile has a placement of its own.
      for (std::size_t i = 0; i < forward.size(); ++i)
        for (std::size_t j = i + 1; j < forward.size(); ++j)
          EXPECT_FALSE(forward[i].placement.m[4] == forward[j].placement.m[4] &&
                       forward[i].placement.m[5] == forward[j].placement.m[5])
              << i << " " << j;
      continue;
    }
    for (std::size_t i = 0; i < 9; ++i) {
      SCOPED_TRACE(i);
      // Tile i of the reverse run must match tile 8 - i of the forward run: the first equals the
      // last, and tile 4 stays in the middle.
      for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(job.sides()[i].placement.m[k], forward[8 - i].placement.m[k]);
    }
  }
}

// Changes one condition at a time, so that each refusal has a single cause.
TEST(JobReplay, RefusesWhatItCannotReplay) {
  StoredJob job(0, 2);
  job.settings().booklet = 0;
  EXPECT_EQ(JobReplayBooklet(job.pdev()), -1);  // not a booklet
  job.settings().booklet = 1;
  job.settings().pagesPerSide = 2;
  EXPECT_EQ(JobReplayBooklet(job.pdev()), -1);  // two pages a side
  job.settings().pagesPerSide = 1;
  EXPECT_EQ(JobReplayBookletRange(job.pdev(), 5, 4), -1);
  // Leaves the job started but without page output begun. Range 0-1 is valid in itself, so only
  // the missing flag can refuse it.
  job.pdev()->job.state.flags = kJobStarted;
  EXPECT_EQ(JobReplayBookletRange(job.pdev(), 0, 1), -1);
  EXPECT_EQ(JobReplayBookletSections(job.pdev()), -1);
  EXPECT_EQ(JobReplayCopies(nullptr), -1);
}

// A section size of 0 would make the section count divide by zero, so the replay has to fall back
// to one range before it gets there.
TEST(JobReplay, SectionsOfNoSheetsAreOneRange) {
  StoredJob job(0, 6);
  job.settings().booklet = 1;
  job.settings().bookletSections = 1;
  job.settings().sheetsPerSection = 0;
  job.settings().storePages = 1;
  EXPECT_EQ(JobReplayBookletSections(job.pdev()), 0);
  // Pages 0-5 on two sheets: four sides, every page once.
  std::vector<int> pages = job.pages();
  // Sorted because the booklet order is not the point here, only that no page is lost or doubled.
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(JobReplay, AFailedRangeIsPassedOn) {
  StoredJob job(0, 4);
  job.settings().booklet = 1;
  // The recorded sides still succeed, so the failing page end is the only source of the -1 that
  // must come up through both callers.
  job_test::JobObjects().vpEndPageResult = -1;
  EXPECT_EQ(JobReplayBookletSections(job.pdev()), -1);
  EXPECT_EQ(JobReplayBooklet(job.pdev()), -1);
  // The doubles' setting outlasts a call, so it is put back, which also shows that the same job
  // replays once the page end works.
  job_test::JobObjects().vpEndPageResult = 0;
  EXPECT_EQ(JobReplayBooklet(job.pdev()), 0);
}

}  // namespace
