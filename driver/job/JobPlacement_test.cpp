/*
 * Checks the placement chain from the bottom up: the conversion of one length, the placement
 * record, the pixel-to-point matrix, whole pages, the PDEV's current page, the sheet turn, the
 * stamp and the rotation record. Most set-ups start from a plain sheet at 254 dpi, where pixels
 * and tenths of a millimetre are the same number, so expected points can be read off directly.
 * Transforms are mostly judged by where they send chosen points. Refusal tests fill the output
 * with a marker value first, to show that a failed call leaves it alone.
 */
#include "driver/job/JobPlacement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "driver/common/RmPdev.h"
#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/testing/XformTestSupport.h"

namespace {

using job_test::Apply;
using job_test::ExpectPoint;
using job_test::ExpectTransform;
using job_test::Point;

constexpr float kPointsPerTenth = 72.0f / 254.0f;

JobPaperGeometry WholePaper(SHORT id, INT width, INT height) {
  // Offsets and margins stay 0 from the initializer, which makes the printable box cover the whole
  // sheet.
  JobPaperGeometry g{};
  g.paperId = id;
  g.width = width;
  g.height = height;
  g.printableWidth = width;
  g.printableHeight = height;
  g.sizeFits = 1;
  return g;
}

// One page a sheet at actual size; at 254 dpi a device pixel is a tenth of a
// millimetre.
JobPageSetup PlainSetup(INT width = 2100, INT height = 2970, SHORT dpi = 254) {
  // Orientation, landscape and binding kind stay 0, so a test sets only the field it is about.
  JobPageSetup s{};
  s.logicalPage = WholePaper(9, width, height);
  s.paper = WholePaper(9, width, height);
  s.pagesPerSide = 1;
  s.zoom = 100;
  s.resolutionX = dpi;
  s.resolutionY = dpi;
  return s;
}

TEST(LayoutToDevicePixels, ScalesByTheResolutionOfTheAxis) {
  JobPageSetup s = PlainSetup();
  s.resolutionX = 600;
  s.resolutionY = 300;
  // An axis of 0 is neither constant and falls to the y resolution: 127 * 300 / 254 = 150. The
  // negative row shows that the sign survives: -508 * 600 / 254 = -1200.
  struct Case {
    LONG length;
    int axis;
    float expected;
  } cases[] = {{254, kLayoutAxisX, 600},
               {254, kLayoutAxisY, 300},
               {127, 0, 150},
               {-508, kLayoutAxisX, -1200},
               {0, kLayoutAxisX, 0}};
  for (const Case& c : cases) {
    // The marker -7 differs from every expected value, so a call that reported 0 without writing
    // would fail.
    float out = -7;
    ASSERT_EQ(LayoutToDevicePixels(&s, &out, c.length, c.axis), 0);
    EXPECT_FLOAT_EQ(out, c.expected);
    EXPECT_FLOAT_EQ(LayoutScaleLength(&s, c.length, c.axis), c.expected);
  }
  // Only y loses its resolution, and only y is asked for, since each conversion looks at its own
  // axis.
  s.resolutionY = 0;
  float out = -7;
  EXPECT_EQ(LayoutToDevicePixels(&s, &out, 254, kLayoutAxisY), -1);
  EXPECT_FLOAT_EQ(out, -7);  // unchanged
  EXPECT_FLOAT_EQ(LayoutScaleLength(&s, 254, kLayoutAxisY), 0);
  EXPECT_EQ(LayoutToDevicePixels(nullptr, &out, 254, kLayoutAxisX), -1);
  EXPECT_EQ(LayoutToDevicePixels(&s, nullptr, 254, kLayoutAxisX), -1);
}

// A set-up whose every field differs, at 2 pixels a tenth across and 1 down.
JobPageSetup DistinctSetup(INT orientation) {
  JobPageSetup s{};
  JobPaperGeometry& page = s.logicalPage;
  page.width = 1000;
  page.height = 1500;
  page.printableWidth = 900;
  page.printableHeight = 1300;
  page.printableX = 50;
  page.printableY = 100;
  page.marginLeft = 11;
  page.marginRight = 12;
  page.marginTop = 13;
  page.marginBottom = 14;
  JobPaperGeometry& paper = s.paper;
  paper.width = 1100;
  paper.height = 1600;
  paper.printableWidth = 1000;
  paper.printableHeight = 1400;
  paper.printableX = 50;
  paper.printableY = 100;
  s.orientation = orientation;
  s.bindingKind = 2;
  s.zoomGiven = 1;
  s.zoom = 150;
  s.landscape = 1;
  s.duplexKind = 2;
  s.item264 = 3;
  s.pagesPerSide = 4;
  s.item267Class = 4;
  s.item268 = 20;
  s.item269 = 30;
  s.item1283 = 1;
  s.item382Class = 3;
  // The axes differ by a factor of two, so a length scaled on the wrong axis comes out doubled or
  // halved instead of passing unnoticed.
  s.resolutionX = 508;
  s.resolutionY = 254;
  return s;
}

// The portrait image box runs from 50 * 2 = 100 to (50 + 900) * 2 = 1900 in x, and from 100 to 100
// + 1300 = 1400 in y. In landscape the page is 1500 * 2 = 3000 wide and 1000 high, while the
// sheet's six lengths stay as they were.
TEST(LayoutGetPageRect, FillsThePlacementFromTheSetup) {
  struct Case {
    const char* name;
    INT orientation;
    PageLayoutRecord expected;
  } cases[] = {
      {"portrait", 0, {2000, 1500, 100, 1400, 1900, 100, 2200, 1600, 100, 1500,
                       2100, 100,  2,   1,    150,  0,   0,    1,    2,   3,
                       4,    4,    40,  60,   1,    3,   22,   24,   13,  14}},
      // The page lies across: its lengths and offsets swap axes, and so do
      // the axes of its margins.
      {"landscape", 1, {3000, 1000, 200, 950, 2800, 50, 2200, 1600, 100, 1500,
                        2100, 100,  2,   1,   150,  1,  0,    1,    2,   3,
                        4,    4,    40,  60,  1,    3,  11,   12,   26,  28}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const JobPageSetup setup = DistinctSetup(c.orientation);
    PageLayoutRecord r{};
    ASSERT_EQ(LayoutGetPageRect(&r, &setup), 0);
    // Compares every byte, so the lengths must be exact as well as close; they are whole numbers
    // of pixels here. It also covers the integer settings, which are not checked one by one below.
    EXPECT_EQ(std::memcmp(&r, &c.expected, sizeof r), 0);
    // Walks the twelve floats from paperWidth to sheetBottom as one array, to name the length that
    // differs. This relies on their order in the record, with nothing between them.
    const float* got = &r.paperWidth;
    const float* want = &c.expected.paperWidth;
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << "length " << i;
    EXPECT_FLOAT_EQ(r.frontMargin, c.expected.frontMargin);
    EXPECT_FLOAT_EQ(r.offset1, c.expected.offset1);
    EXPECT_FLOAT_EQ(r.offset3, c.expected.offset3);
  }
}

TEST(LayoutGetPageRect, RefusesMissingArgumentsAndResolutions) {
  JobPageSetup setup = DistinctSetup(0);
  PageLayoutRecord r{};
  // LayoutToDevice clears the record as it starts, so a surviving 5 proves that the refusal came
  // before it was called.
  r.paperWidth = 5;
  EXPECT_EQ(LayoutGetPageRect(nullptr, &setup), -1);
  EXPECT_EQ(LayoutGetPageRect(&r, nullptr), -1);
  setup.resolutionX = 0;
  EXPECT_EQ(LayoutGetPageRect(&r, &setup), -1);
  setup.resolutionX = 300;
  setup.resolutionY = -1;
  EXPECT_EQ(LayoutGetPageRect(&r, &setup), -1);
  EXPECT_FLOAT_EQ(r.paperWidth, 5);  // left alone
}

// The shift and flip send (x, y) to (x + 10, 80 - y), and points multiply by 0.24 and 0.48. A
// quarter turn makes that (y - 80, x + 10), hence the offsets -19.2 and 4.8. The last row adds (5,
// -10) before scaling: 15 * 0.24 = 3.6 and 70 * 0.48 = 33.6.
TEST(XformDeviceToPoints, ShiftsFlipsTransformsAndScales) {
  JobPageSetup setup = PlainSetup();
  setup.resolutionX = 300;
  setup.resolutionY = 150;
  PageLayoutRecord placement{};
  placement.paperHeight = 100;
  placement.imageLeft = 10;
  placement.imageBottom = 20;  // the printable box's top, 20 pixels down the page
  struct Case {
    const char* name;
    LayoutTransform transform;
    LayoutTransform expected;
  } cases[] = {
      {"identity", {{1, 0, 0, 1, 0, 0}}, {{0.24f, 0, 0, -0.48f, 2.4f, 38.4f}}},
      {"quarter turn", {{0, 1, -1, 0, 0, 0}}, {{0, 0.48f, 0.24f, 0, -19.2f, 4.8f}}},
      {"shift", {{1, 0, 0, 1, 5, -10}}, {{0.24f, 0, 0, -0.48f, 3.6f, 33.6f}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LayoutTransform out{};
    ASSERT_EQ(XformDeviceToPoints(&setup, &placement, &c.transform, &out), 0);
    ExpectTransform(out, c.expected);
  }
  const LayoutTransform id{{1, 0, 0, 1, 0, 0}};
  LayoutTransform out{};
  // A zero here would otherwise be a divisor in the scale to points.
  setup.resolutionY = 0;
  EXPECT_EQ(XformDeviceToPoints(&setup, &placement, &id, &out), -1);
  EXPECT_EQ(XformDeviceToPoints(nullptr, &placement, &id, &out), -1);
  EXPECT_EQ(XformDeviceToPoints(&setup, nullptr, &id, &out), -1);
}

TEST(LayoutPlacePage, PutsAWholePageOnItsSheetInPoints) {
  // Nothing is bound and there are no margins, so front and back must give the same placement.
  const JobPageSetup setup = PlainSetup(2100, 2970, 254);
  for (int side : {0, 1}) {
    SCOPED_TRACE(side);
    LayoutTransform t{};
    ASSERT_EQ(LayoutPlaceForSide(&t, &setup, 0, side), 0);
    // Device pixels, y down, become points on the sheet, y up.
    ExpectPoint(Apply(t, {0, 0}), {0, 2970 * kPointsPerTenth}, 0.01f);
    ExpectPoint(Apply(t, {2100, 2970}), {2100 * kPointsPerTenth, 0}, 0.01f);
    ExpectPoint(Apply(t, {1000, 500}), {1000 * kPointsPerTenth, 2470 * kPointsPerTenth}, 0.01f);
  }
}

TEST(LayoutPlacePage, RefusesOtherSidesAndUnplaceablePages) {
  JobPageSetup setup = PlainSetup();
  // One marker serves all the calls below; the check at the end shows that none of them wrote to
  // it.
  LayoutTransform t{{9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(LayoutPlacePage(&t, &setup, 0, 2), -1);
  EXPECT_EQ(LayoutPlacePage(&t, &setup, 0, -1), -1);
  EXPECT_EQ(LayoutPlacePage(nullptr, &setup, 0, 0), -1);
  EXPECT_EQ(LayoutPlaceForSide(&t, nullptr, 0, 0), -1);
  // LayoutPlacePage does not test the box itself; the refusal comes from LayoutBuildPageTransform
  // and is passed on.
  setup.logicalPage.printableWidth = 0;  // no printable box to fit
  EXPECT_EQ(LayoutPlacePage(&t, &setup, 0, 0), -1);
  // Restores the printable box, so that the resolution is the only thing left to refuse.
  setup = PlainSetup();
  setup.resolutionX = 0;
  EXPECT_EQ(LayoutPlaceForSide(&t, &setup, 0, 0), -1);
  ExpectTransform(t, {{9, 9, 9, 9, 9, 9}});
}

TEST(JobGetPageTransform, PlacesTheCurrentPageOfTheSide) {
  auto t = pdev_test::MakeEmptyPdev();
  // Two 1000 x 1000 pages fit side by side on the 2000 x 1000 sheet set below, so each cell can
  // hold a page at full size.
  t->pdev.job.pageSetup = PlainSetup(1000, 1000, 254);
  t->pdev.job.pageSetup.pagesPerSide = 2;
  t->pdev.job.pageSetup.paper = WholePaper(9, 2000, 1000);
  t->pdev.job.pageSetup.landscape = 1;
  // The two cells of a two-up sheet take the first and the second page.
  Point centres[2];
  for (WORD page : {0, 1}) {
    t->pdev.job.state.counters.logicalPagesOnSide = page;
    LayoutTransform out{};
    ASSERT_EQ(JobGetPageTransform(&t->pdev, &out), 0);
    // The direct call names the page and side outright, which shows that JobGetPageTransform takes
    // both from the counters.
    LayoutTransform direct{};
    ASSERT_EQ(LayoutPlacePage(&direct, &t->pdev.job.pageSetup, page, 0), 0);
    ExpectTransform(out, direct);
    centres[page] = Apply(out, {500, 500});
  }
  // The two cells lie apart on the sheet.
  EXPECT_GT(std::hypot(centres[0].first - centres[1].first, centres[0].second - centres[1].second),
            250 * kPointsPerTenth);
  // Only sides 0 and 1 exist, and the refusal in LayoutPlacePage has to reach the caller.
  t->pdev.job.state.counters.side = 2;
  LayoutTransform out{};
  EXPECT_EQ(JobGetPageTransform(&t->pdev, &out), -1);
  EXPECT_EQ(JobGetPageTransform(nullptr, &out), -1);
}

TEST(JobIsSheetTurned, FollowsBookletPagesPerSideAndOrientation) {
  // Landscape and orientation disagree in many rows, to show which of them decides. Two pages with
  // landscape 0 count as turned, so the answer is 1 alone and 0 in a booklet, whatever the
  // orientation.
  struct Case {
    int booklet;
    WORD pagesPerSide;
    INT landscape;
    INT orientation;
    int expected;
  } cases[] = {
      // No booklet: the orientation with one page a side, else the N-up turn.
      {0, 1, 0, 0, 0},
      {0, 1, 1, 0, 0},
      {0, 1, 0, 1, 1},
      {0, 1, 1, 1, 1},
      {0, 2, 0, 0, 1},
      {0, 2, 1, 1, 0},
      {0, 8, 0, 1, 1},
      {0, 8, 1, 0, 0},
      {0, 4, 0, 1, 0},
      {0, 4, 1, 0, 1},
      // Booklet: the landscape flag is the base, and the answer turns over.
      {1, 1, 0, 1, 1},
      {1, 1, 1, 0, 0},
      {1, 2, 0, 0, 0},
      {1, 2, 1, 1, 1},
      {1, 8, 0, 0, 0},
      {1, 8, 1, 0, 1},
      {1, 4, 0, 0, 1},
      {1, 4, 1, 1, 0},
      // Another count answers 0 at once, booklet or not.
      {0, 3, 1, 1, 0},
      {1, 3, 0, 0, 0},
      {1, 0, 1, 1, 0},
      {0, 16, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "booklet " << c.booklet << " pages " << c.pagesPerSide << " landscape "
                 << c.landscape << " orientation " << c.orientation);
    auto t = pdev_test::MakeEmptyPdev();
    t->pdev.job.settings.booklet = c.booklet;
    t->pdev.job.pageSetup.pagesPerSide = c.pagesPerSide;
    t->pdev.job.pageSetup.landscape = c.landscape;
    t->pdev.job.pageSetup.orientation = c.orientation;
    EXPECT_EQ(JobIsSheetTurned(&t->pdev), c.expected);
  }
  EXPECT_EQ(JobIsSheetTurned(nullptr), 1);
}

// A PDEV on a 2100 x 2970 sheet at 254 dpi, bound so that a turned single
// page is flipped (binding kind 1).
std::unique_ptr<pdev_test::TestPdev> StampPdev(int booklet, WORD pagesPerSide) {
  auto t = pdev_test::MakeEmptyPdev();
  t->pdev.job.pageSetup = PlainSetup(2100, 2970, 254);
  t->pdev.job.pageSetup.pagesPerSide = pagesPerSide;
  // The binding kind matters only for a single page outside a booklet; in the other cases
  // JobSetStampPosition never consults it.
  t->pdev.job.pageSetup.bindingKind = 1;
  t->pdev.job.settings.booklet = booklet;
  return t;
}

// Outside a booklet only the turned single page gets the half turn. In a booklet every stamp that
// is not turned gets it, whatever the count of pages per side.
TEST(JobSetStampPosition, TurnsTheStampWhereTheSheetIsTurned) {
  struct Case {
    int booklet;
    WORD pagesPerSide;
    int turned;
    bool halfTurn;
  } cases[] = {
      {0, 1, 0, false}, {0, 1, 1, true},  {0, 2, 0, false}, {0, 2, 1, false},
      {0, 4, 0, false}, {0, 4, 1, false}, {0, 8, 0, false}, {0, 8, 1, false},
      {1, 1, 0, true},  {1, 1, 1, false}, {1, 2, 0, true},  {1, 2, 1, false},
      {1, 4, 0, true},  {1, 4, 1, false}, {1, 8, 0, true},  {1, 8, 1, false},
  };
  const float width = 2100 * kPointsPerTenth;
  const float length = 2970 * kPointsPerTenth;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "booklet " << c.booklet << " pages " << c.pagesPerSide
                                      << " turned " << c.turned);
    auto t = StampPdev(c.booklet, c.pagesPerSide);
    LayoutTransform stamp{};
    ASSERT_EQ(JobSetStampPosition(&t->pdev, &stamp, 100, 200, c.turned), 0);
    // The same stamp where nothing turns the sheet: no booklet, two-up.
    auto plainPdev = StampPdev(0, 2);
    // The reference has the same position and the same turned flag, so the half turn is the only
    // difference left: it sends (x, y) to (width - x, length - y).
    LayoutTransform plain{};
    ASSERT_EQ(JobSetStampPosition(&plainPdev->pdev, &plain, 100, 200, c.turned), 0);
    for (Point p : {Point{0, 0}, Point{300, 40}, Point{2100, 2970}}) {
      const Point q = Apply(plain, p);
      ExpectPoint(Apply(stamp, p), c.halfTurn ? Point{width - q.first, length - q.second} : q,
                  0.01f);
    }
  }
}

TEST(JobSetStampPosition, PutsTheStampWhereItsPositionSays) {
  // At 508 dpi, 200 pixels are 100 tenths, so the origin drops from 2970 to 2870, and 100 pixels
  // move it 50 to the right. When turned, the position (100, 200) at 254 dpi lands at (200, 100),
  // measured from the lower left corner.
  struct Case {
    int turned;
    SHORT dpi;
    LONG x, y;     // device pixels
    Point origin;  // where the stamp's origin lands, tenths of a millimetre, y up
  } cases[] = {
      {0, 254, 0, 0, {0, 2970}},
      {0, 254, 100, 200, {100, 2770}},
      {0, 508, 100, 200, {50, 2870}},
      // A turned sheet: the stamp runs across it, its position along the
      // other axes.
      {1, 254, 0, 0, {0, 0}},
      {1, 254, 100, 200, {200, 100}},
      {1, 508, 100, 200, {100, 50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "turned " << c.turned << " at " << c.dpi << " dpi (" << c.x
                                      << ", " << c.y << ")");
    // Two pages per side outside a booklet rule out the half turn, which would move the origin to
    // the opposite corner.
    auto t = StampPdev(0, 2);
    t->pdev.job.pageSetup.resolutionX = c.dpi;
    t->pdev.job.pageSetup.resolutionY = c.dpi;
    LayoutTransform stamp{};
    ASSERT_EQ(JobSetStampPosition(&t->pdev, &stamp, c.x, c.y, c.turned), 0);
    ExpectPoint(Apply(stamp, {0, 0}),
                {c.origin.first * kPointsPerTenth, c.origin.second * kPointsPerTenth}, 0.01f);
    // A device pixel of the stamp is a device pixel of the sheet.
    const float scale = 72.0f / c.dpi;
    // The length of each matrix row is the size of one pixel step and does not depend on the turn,
    // so the same check serves both values of turned.
    EXPECT_NEAR(std::hypot(stamp.m[0], stamp.m[1]), scale, 1e-5f);
    EXPECT_NEAR(std::hypot(stamp.m[2], stamp.m[3]), scale, 1e-5f);
  }
}

TEST(JobSetStampPosition, RefusesWhatCannotBePlaced) {
  auto t = StampPdev(0, 1);
  LayoutTransform out{{9, 9, 9, 9, 9, 9}};
  EXPECT_EQ(JobSetStampPosition(nullptr, &out, 0, 0, 0), -1);
  EXPECT_EQ(JobSetStampPosition(&t->pdev, nullptr, 0, 0, 0), -1);
  // A position beyond the range of the paper's offsets.
  EXPECT_EQ(JobSetStampPosition(&t->pdev, &out, 0x7FFFFFFF, 0, 0), -1);
  // The turned stamp adds y to the x offset, so this row tests the lower bound of SHORT, as the
  // row above tests the upper one.
  EXPECT_EQ(JobSetStampPosition(&t->pdev, &out, 0, -0x7FFFFFFF, 1), -1);
  // Set last, because the resolution is checked before the offsets and would hide the range
  // refusals above.
  t->pdev.job.pageSetup.resolutionY = 0;
  EXPECT_EQ(JobSetStampPosition(&t->pdev, &out, 0, 0, 0), -1);
  ExpectTransform(out, {{9, 9, 9, 9, 9, 9}});
}

TEST(PescSetRotation, FillsTheTransformOfEachAngle) {
  struct Case {
    // The angle is matched exactly and not reduced, so -90 gives the unturned matrix and not the
    // one for 270, and 45 does the same.
    int degrees;
    LayoutTransform expected;
  } cases[] = {
      {0, {{2, 0, 0, 3, 0, 0}}},     {90, {{0, -3, 2, 0, 0, 20}}}, {180, {{-2, 0, 0, -3, 10, 20}}},
      {270, {{0, 3, -2, 0, 10, 0}}}, {45, {{2, 0, 0, 3, 0, 0}}},   {-90, {{2, 0, 0, 3, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    // The factors 2 and 3 and the extents 10 and 20 all differ, so a swapped factor or extent
    // shows up in the matrix.
    PescRotation record{{{9, 9, 9, 9, 9, 9}}, 10, 20};
    ASSERT_EQ(PescSetRotation(&record, c.degrees, 2, 3), 0);
    ExpectTransform(record.transform, c.expected);
    EXPECT_FLOAT_EQ(record.xExtent, 10);
    EXPECT_FLOAT_EQ(record.yExtent, 20);
  }
  // A quarter turn keeps a 10 x 20 box inside its turned extent.
  PescRotation turn{{}, 10, 20};
  // With both factors 1 the turn is x' = y and y' = 20 - x: (10, 0) goes to (0, 10) and (0, 20) to
  // (20, 20).
  ASSERT_EQ(PescSetRotation(&turn, 90, 1, 1), 0);
  ExpectPoint(Apply(turn.transform, {10, 0}), {0, 10});
  ExpectPoint(Apply(turn.transform, {0, 20}), {20, 20});
  EXPECT_EQ(PescSetRotation(nullptr, 90, 1, 1), -1);
}

}  // namespace
