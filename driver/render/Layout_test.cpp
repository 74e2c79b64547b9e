/*
 * Checks where a page lands on its sheet for a given layout record, and checks the binding margin
 * and the matrix helpers on their own. The placement tests start from Record, change the fields
 * under test, and have the layout code build a transform. They then judge it by the points it
 * produces, not by its six numbers: Apply maps single points, Landing boxes the page's imageable
 * area, and ExpectBox compares that box with the one worked out by hand. Failure cases also check
 * that the output was left alone. The tests share only constants and helpers, so they can run in
 * any order.
 */
#include "driver/render/Layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Coordinates run to several hundred and come out of float scaling, so landings are compared
// within a hundredth of a unit rather than exactly.
constexpr float kTolerance = 0.01f;

struct Point {
  float x, y;
};
// Sheet coordinates with y running up, so a filled box has bottom below top; initialisers must
// keep the order left, bottom, right, top.
struct Box {
  float left, bottom, right, top;
};

// Points are row vectors: m[0] and m[1] say where the x axis goes, m[2] and m[3] where the y axis
// goes, and m[4] and m[5] are the move. With {0, 1, -1, 0, 10, 20}, the point (1, 2) goes to (-2 +
// 10, 1 + 20) = (8, 21).
Point Apply(const LayoutTransform& t, Point p) {
  return {p.x * t.m[0] + p.y * t.m[2] + t.m[4], p.x * t.m[1] + p.y * t.m[3] + t.m[5]};
}

// Where the page's imageable area lands: the box of its four corners.
Box Landing(const LayoutTransform& t, const PageLayoutRecord& r) {
  const Point corners[] = {{r.imageLeft, r.imageTop},
                           {r.imageRight, r.imageTop},
                           {r.imageLeft, r.imageBottom},
                           {r.imageRight, r.imageBottom}};
  // Starts inside out, so the first corner sets all four sides. Taking the minimum and maximum
  // keeps the box the right way round even when the transform turns the page, but it also hides
  // which corner went where.
  Box b{1e9f, 1e9f, -1e9f, -1e9f};
  for (Point c : corners) {
    const Point p = Apply(t, c);
    b.left = std::min(b.left, p.x), b.right = std::max(b.right, p.x);
    b.bottom = std::min(b.bottom, p.y), b.top = std::max(b.top, p.y);
  }
  return b;
}

void ExpectBox(const Box& got, const Box& want) {
  EXPECT_NEAR(got.left, want.left, kTolerance);
  EXPECT_NEAR(got.bottom, want.bottom, kTolerance);
  EXPECT_NEAR(got.right, want.right, kTolerance);
  EXPECT_NEAR(got.top, want.top, kTolerance);
}

// A portrait page whose imageable area is its whole paper, on a sheet whose
// printable area is 0..400 x 0..600; no offsets, no binding, alignment 0.
PageLayoutRecord Record(float width, float height, int pages, int arrangement, int order) {
  // Fields not set below stay zero, which is what turns off offsets, binding, fixed zoom and
  // flipping; a test switches on just what it needs.
  PageLayoutRecord r{};
  r.paperWidth = width;
  r.paperHeight = height;
  r.imageLeft = 0;
  // The top is the larger number because y runs up on the page as well as on the sheet.
  r.imageTop = height;
  r.imageRight = width;
  r.imageBottom = 0;
  r.sheetWidth = 400;
  r.sheetHeight = 600;
  r.sheetLeft = 0;
  r.sheetTop = 600;
  r.sheetRight = 400;
  r.sheetBottom = 0;
  r.zoomPercent = 100;
  r.arrangementLandscape = arrangement;
  r.pageOrder = order;
  r.pagesPerSheet = pages;
  return r;
}

// A cell of the grid, counted from the printable area's top-left corner.
struct Cell {
  // Rows count downwards while sheet y runs up, so row 0 is the cell with the highest y.
  int column, row;
};

// The list needs one cell for each of `pages` positions, because the test indexes it by the page
// number modulo that count.
struct CellRow {
  int pages;
  int arrangement;
  int order;                // the record's pageOrder
  std::vector<Cell> cells;  // by page position
};

// Each page sized so that its fit fills its cell exactly: then the page's
// imageable area must land on the whole cell.
TEST(LayoutBuildPageTransform, PutsEveryPagePositionIntoItsCell) {
  // Order values 0, 4, 5 and 6 expect the cells in rows 0 to 3 of the LayoutCells table; 2-up uses
  // 2 for its reversed row. Table anchors count from the bottom left, these cells from the top
  // left: the 8-up anchor R(0, 0) is column 0, row 3 here.
  const CellRow rows[] = {
      {1, 0, 0, {{0, 0}}},
      {1, 1, 0, {{0, 0}}},
      {2, 0, 0, {{0, 1}, {0, 0}}},
      {2, 0, 2, {{0, 0}, {0, 1}}},
      {2, 1, 0, {{0, 0}, {0, 1}}},
      {2, 1, 2, {{0, 1}, {0, 0}}},
      {4, 0, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {4, 0, 4, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {4, 0, 5, {{1, 0}, {0, 0}, {1, 1}, {0, 1}}},
      {4, 0, 6, {{1, 0}, {1, 1}, {0, 0}, {0, 1}}},
      {4, 1, 0, {{0, 1}, {0, 0}, {1, 1}, {1, 0}}},
      {4, 1, 4, {{0, 1}, {1, 1}, {0, 0}, {1, 0}}},
      {4, 1, 5, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}},
      {4, 1, 6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
      {8, 0, 0, {{0, 3}, {0, 2}, {0, 1}, {0, 0}, {1, 3}, {1, 2}, {1, 1}, {1, 0}}},
      {8, 0, 4, {{0, 3}, {1, 3}, {0, 2}, {1, 2}, {0, 1}, {1, 1}, {0, 0}, {1, 0}}},
      {8, 0, 5, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {8, 0, 6, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}},
      {8, 1, 0, {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}}},
      {8, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 1}, {1, 2}, {1, 3}}},
      {8, 1, 5, {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {1, 2}, {0, 2}, {1, 3}, {0, 3}}},
      {8, 1, 6, {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}, {0, 1}, {0, 2}, {0, 3}}},
  };
  for (const CellRow& row : rows) {
    // 2- and 8-up cells hold the page turned: a 3:4 page fills a 2:1.5 cell.
    const bool turned = row.pages == 2 || row.pages == 8;
    // The page shape must match the cell, or the fit would leave a gap and the box would not equal
    // the cell. A 300 x 400 page turned is 400 x 300, which fills a 2-up cell at scale 1 and a 200
    // x 150 8-up cell at scale 0.5.
    const PageLayoutRecord r = turned ? Record(300, 400, row.pages, row.arrangement, row.order)
                                      : Record(200, 300, row.pages, row.arrangement, row.order);
    // Gives grids of 1 x 1, 1 x 2, 2 x 2 and 2 x 4 for the four counts in the table.
    const int columns = row.pages >= 4 ? 2 : 1;
    const int gridRows = row.pages / columns;
    const float cw = 400.0f / static_cast<float>(columns);
    const float ch = 600.0f / static_cast<float>(gridRows);
    // Pages of two sheets: the second repeats the first.
    for (int page = 1; page <= 2 * row.pages; ++page) {
      SCOPED_TRACE(testing::Message() << row.pages << "-up arrangement " << row.arrangement
                                      << " order " << row.order << " page " << page);
      LayoutTransform t{};
      ASSERT_EQ(LayoutBuildPageTransform(&t, &r, static_cast<WORD>(page), 1), 0);
      // Pages count from 1, so page 9 of an 8-up job falls on index 0 again.
      const Cell c = row.cells[static_cast<std::size_t>((page - 1) % row.pages)];
      const float left = cw * static_cast<float>(c.column);
      // For 8-up, row 3 has its top at 600 - 3 x 150 = 150 and so its bottom at 0.
      const float top = 600.0f - ch * static_cast<float>(c.row);
      ExpectBox(Landing(t, r), {left, top - ch, left + cw, top});
    }
  }
}

TEST(LayoutBuildPageTransform, ExamplesOfPlacement) {
  struct Example {
    const char* what;
    PageLayoutRecord record;
    WORD page;
    Point topLeftLandsAt;  // the imageable area's top-left corner
    Box box;
  };
  PageLayoutRecord oneUp = Record(600, 800, 1, 0, 0);
  // The printable edges have to shrink along with the sheet size. 600 x 800 then fits 300 x 400 at
  // exactly 0.5.
  oneUp.sheetWidth = 300, oneUp.sheetHeight = 400, oneUp.sheetRight = 300, oneUp.sheetTop = 400;
  PageLayoutRecord zoom = Record(200, 300, 1, 0, 0);
  // Scale 1.5 makes the page 300 x 450, hanging from the top left down to y = 150; fitting would
  // have chosen scale 2 and filled the sheet.
  zoom.fixedZoom = 1, zoom.zoomPercent = 150 | 0x70000;  // the high bits are not read
  // A square page fits at scale 1 and leaves 200 of the height free. Centring puts 100 below and
  // above it, while alignment 0 leaves all 200 below.
  PageLayoutRecord centred = Record(400, 400, 1, 0, 0);
  centred.alignment = 4;
  PageLayoutRecord corner = centred;
  corner.alignment = 0;
  PageLayoutRecord twoUp = Record(300, 400, 2, 0, 0);
  const Example examples[] = {
      {"1-up at scale 0.5", oneUp, 1, {0, 400}, {0, 0, 300, 400}},
      {"fixed zoom 150", zoom, 1, {0, 600}, {0, 150, 300, 600}},
      {"alignment 4 centres the page in its cell", centred, 1, {0, 500}, {0, 100, 400, 500}},
      {"alignment 0 leaves it at the anchor", corner, 1, {0, 600}, {0, 200, 400, 600}},
      {"2-up A: the first page turned, in the lower half", twoUp, 1, {0, 0}, {0, 0, 400, 300}},
      {"2-up A: the second page in the upper half", twoUp, 2, {0, 300}, {0, 300, 400, 600}},
      {"4-up page 5 starts the next sheet top-left",
       Record(200, 300, 4, 0, 0),
       5,
       {0, 600},
       {0, 300, 200, 600}},
  };
  for (const Example& e : examples) {
    SCOPED_TRACE(e.what);
    LayoutTransform t{};
    ASSERT_EQ(LayoutBuildPageTransform(&t, &e.record, e.page, 1), 0);
    const Point p = Apply(t, {e.record.imageLeft, e.record.imageTop});
    EXPECT_NEAR(p.x, e.topLeftLandsAt.x, kTolerance);
    EXPECT_NEAR(p.y, e.topLeftLandsAt.y, kTolerance);
    // The box alone would be the same for a page turned by 180 degrees, so the landing of the
    // top-left corner is checked as well.
    ExpectBox(Landing(t, e.record), e.box);
  }
  // 2-up A turns anticlockwise: the page's top edge runs up the cell's left side.
  LayoutTransform t{};
  ASSERT_EQ(LayoutBuildPageTransform(&t, &twoUp, 1, 1), 0);
  const Point topRight = Apply(t, {twoUp.imageRight, twoUp.imageTop});
  EXPECT_NEAR(topRight.x, 0, kTolerance);
  EXPECT_NEAR(topRight.y, 300, kTolerance);
}

// The margin is measured from the sheet's edge, not added to the printable area. With the left at
// 20, a front margin of 36 moves the area by 16, from 20..380 to 36..396. Bound on the right with
// 50, the right edge must be 400 - 50 = 350, a move of -30 that takes the left to -10.
TEST(LayoutApplyBindingMargin, MovesThePrintableAreaFromTheBoundEdge) {
  struct Case {
    const char* what;
    int duplexKind;
    WORD side;
    int keepSize;
    float left, right;
  };
  // A sheet of width 400, printable from 20 to 380; front 36, back 50.
  const Case cases[] = {
      {"front side shifts the area", 0, 1, 0, 36, 396},
      {"front side keeping the size moves the bound edge only", 0, 1, 1, 36, 380},
      {"back side of duplex kind 2 binds the right edge", 2, 2, 0, -10, 350},
      {"back side of duplex kind 1 stays at the left", 1, 2, 0, 50, 410},
      {"odd side of duplex kind 2 is a front side", 2, 1, 0, 36, 396},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageLayoutRecord r = Record(200, 300, 1, 0, 0);
    r.sheetLeft = 20, r.sheetRight = 380;
    r.bindingSide = 1, r.frontMargin = 36, r.backMargin = 50;
    r.duplexKind = c.duplexKind, r.keepSize = c.keepSize;
    ASSERT_EQ(LayoutApplyBindingMargin(&r, c.side), 0);
    EXPECT_FLOAT_EQ(r.sheetLeft, c.left);
    EXPECT_FLOAT_EQ(r.sheetRight, c.right);
  }
  PageLayoutRecord wide = Record(200, 300, 1, 0, 0);
  wide.sheetLeft = 40, wide.bindingSide = 1, wide.frontMargin = 36;
  ASSERT_EQ(LayoutApplyBindingMargin(&wide, 1), 0);
  EXPECT_FLOAT_EQ(wide.sheetLeft, 40);  // already far enough from the edge
}

TEST(LayoutBuildPageTransform, BindsOnACopyOfTheRecord) {
  PageLayoutRecord r = Record(200, 300, 1, 0, 0);
  r.bindingSide = 3, r.frontMargin = 60, r.keepSize = 1;  // top edge: 600 - 60
  const PageLayoutRecord before = r;
  LayoutTransform t{};
  ASSERT_EQ(LayoutBuildPageTransform(&t, &r, 1, 1), 0);
  EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
  ExpectBox(Landing(t, r), {0, 540 - 540, 360, 540});
}

TEST(LayoutBuildPageTransform, RefusesDegenerateRecords) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    // A plain function pointer takes only lambdas without captures, so infinity and NaN are handed
    // in as arguments.
    void (*spoil)(PageLayoutRecord&, float, float);
  };
  // Each case spoils one field of a good record. The NaN margin is refused although bindingSide is
  // 0, and zoom 0x10000 counts as 0 because its low 16 bits are zero.
  const Case cases[] = {
      {"zero image width", [](PageLayoutRecord& r, float, float) { r.imageRight = r.imageLeft; }},
      {"zero image height", [](PageLayoutRecord& r, float, float) { r.imageTop = r.imageBottom; }},
      {"zero sheet width", [](PageLayoutRecord& r, float, float) { r.sheetRight = r.sheetLeft; }},
      {"zero sheet height", [](PageLayoutRecord& r, float, float) { r.sheetTop = r.sheetBottom; }},
      {"infinite offset", [](PageLayoutRecord& r, float i, float) { r.offset1 = i; }},
      {"NaN margin", [](PageLayoutRecord& r, float, float n) { r.frontMargin = n; }},
      {"NaN sheet", [](PageLayoutRecord& r, float, float n) { r.sheetTop = n; }},
      {"fixed zoom 0",
       [](PageLayoutRecord& r, float, float) { r.fixedZoom = 1, r.zoomPercent = 0x10000; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageLayoutRecord r = Record(200, 300, 1, 0, 0);
    c.spoil(r, inf, nan);
    // The good record would give scale 2, so a 7 still in place shows that the failed call did not
    // write there.
    LayoutTransform t{{7, 7, 7, 7, 7, 7}};
    EXPECT_EQ(LayoutBuildPageTransform(&t, &r, 1, 1), -1);
    EXPECT_EQ(t.m[0], 7);  // left as it was
  }
  PageLayoutRecord r = Record(200, 300, 1, 0, 0);
  LayoutTransform t{};
  EXPECT_EQ(LayoutBuildPageTransform(nullptr, &r, 1, 1), -1);
  EXPECT_EQ(LayoutBuildPageTransform(&t, nullptr, 1, 1), -1);
}

TEST(LayoutBuildPageTransform, OtherPageCountsUseTheOneUpCellUnaligned) {
  // A count of 0 must fall back to 1-up before it is used to find the page's position, since a
  // remainder by 0 is undefined.
  for (int pages : {0, 3, 5, 16}) {
    SCOPED_TRACE(pages);
    PageLayoutRecord r = Record(400, 400, pages, 0, 0);
    r.alignment = 4;
    LayoutTransform t{};
    ASSERT_EQ(LayoutBuildPageTransform(&t, &r, 3, 1), 0);
    ExpectBox(Landing(t, r), {0, 200, 400, 600});  // at the anchor, not centred
  }
}

TEST(LayoutBuildPageTransform, TurnsFlippedSidesAndAppliesOffsets) {
  PageLayoutRecord r = Record(200, 300, 1, 0, 0);
  r.flipKind = 0x302;  // low byte 2: portrait pages
  LayoutTransform t{};
  ASSERT_EQ(LayoutBuildPageTransform(&t, &r, 1, 1), 0);
  ExpectBox(Landing(t, r), {0, 0, 400, 600});
  // The half turn leaves the box as it was; only the corner tells, landing at (400, 0) instead of
  // (0, 600).
  const Point p = Apply(t, {r.imageLeft, r.imageTop});
  EXPECT_NEAR(p.x, 400, kTolerance);  // turned by 180 degrees
  EXPECT_NEAR(p.y, 0, kTolerance);

  PageLayoutRecord o = Record(200, 300, 1, 0, 0);
  o.offset1 = 10, o.offset3 = 5;
  ASSERT_EQ(LayoutBuildPageTransform(&t, &o, 1, 1), 0);
  const Point q = Apply(t, {0, 300});
  EXPECT_NEAR(q.x, 20, kTolerance);   // (0 + 10) x scale 2
  EXPECT_NEAR(q.y, 590, kTolerance);  // (300 - 5) x 2 - 600 + 600
}

TEST(LayoutScaleTransform, ScalesToPointsFlipsAndMoves) {
  // A doubling, then 600 dpi pixels to points, y flipped about 792 points,
  // moved by (10, 20).
  const LayoutTransform doubling{{2, 0, 0, 2, 0, 0}};
  LayoutTransform out{};
  // The two resolutions differ so that swapping them would show. The point (300, 0) doubles to 600
  // pixels, which is 72 points at 600 dpi, plus 10 gives x = 82. The point (0, 150) doubles to 300
  // pixels, 72 points at 300 dpi, so y = 792 - 72 + 20 = 740.
  ASSERT_EQ(LayoutScaleTransform(&doubling, &out, 600, 300, 792, 10, 20), 0);
  struct Case {
    Point in, want;
  };
  const Case cases[] = {{{0, 0}, {10, 812}},
                        {{300, 0}, {10 + 600 * 72.0f / 600, 812}},
                        {{0, 150}, {10, 792 - 300 * 72.0f / 300 + 20}}};
  for (const Case& c : cases) {
    const Point got = Apply(out, c.in);
    EXPECT_NEAR(got.x, c.want.x, kTolerance) << c.in.x << ", " << c.in.y;
    EXPECT_NEAR(got.y, c.want.y, kTolerance) << c.in.x << ", " << c.in.y;
  }
  // A resolution that is not positive fails and leaves out alone.
  LayoutTransform kept{{9, 9, 9, 9, 9, 9}};
  const LayoutTransform before = kept;
  EXPECT_EQ(LayoutScaleTransform(&doubling, &kept, 0, 300, 792, 0, 0), -1);
  EXPECT_EQ(LayoutScaleTransform(&doubling, &kept, 600, -1, 792, 0, 0), -1);
  EXPECT_EQ(LayoutScaleTransform(nullptr, &kept, 600, 600, 792, 0, 0), -1);
  EXPECT_EQ(std::memcmp(&kept, &before, sizeof kept), 0);
}

// The two transforms do not commute, so a wrong order fails: a then b takes (1, 2) to (3, 7) and
// on to (3, 23), while b then a would give (17, 64).
TEST(LayoutTransforms, ConcatenateApplyingTheFirstFirst) {
  const LayoutTransform a{{2, 0, 0, 3, 1, 1}};
  const LayoutTransform b{{0, 1, -1, 0, 10, 20}};
  LayoutTransform ab = a;
  LayoutConcatTransform(&ab, &b);
  for (Point p : {Point{0, 0}, Point{1, 2}, Point{-3, 5}}) {
    const Point want = Apply(b, Apply(a, p));
    const Point got = Apply(ab, p);
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
  }
  LayoutTransform product{};
  LayoutSetTransformProduct(&product, &a, &b);
  // Compares bytes, so the product must match the in-place result exactly; even 0 against -0 would
  // fail.
  EXPECT_EQ(std::memcmp(&product, &ab, sizeof ab), 0);
  LayoutTransform copy{};
  // The source comes first and the destination second, the reverse of the concatenation and
  // product calls above.
  LayoutCopyTransform(&b, &copy);
  EXPECT_EQ(std::memcmp(&copy, &b, sizeof b), 0);
  EXPECT_EQ(LayoutSetIdentity(&copy), 0);
  EXPECT_EQ(Apply(copy, {3, 4}).x, 3);
  // In these cases kind 1 flips when the second argument is 1, kind 2 when it is 0, kind 3 even
  // for a value such as 7, and kind 0 does not flip.
  EXPECT_EQ(LayoutIsSideFlipped(1, 1), 1);
  EXPECT_EQ(LayoutIsSideFlipped(1, 0), 0);
  EXPECT_EQ(LayoutIsSideFlipped(2, 0), 1);
  EXPECT_EQ(LayoutIsSideFlipped(2, 1), 0);
  EXPECT_EQ(LayoutIsSideFlipped(3, 7), 1);
  EXPECT_EQ(LayoutIsSideFlipped(0, 0), 0);
  const float f = 2.5f;
  EXPECT_EQ(FloatLoad(&f), 2.5f);
  EXPECT_EQ(IntToFloat(-7), -7.0f);
}

}  // namespace
