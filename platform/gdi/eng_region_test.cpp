// Paths to regions: fills by both rules against a point-in-polygon count at
// every pixel centre, curves within a quarter pixel, clipping, the cut of
// huge paths to the window, the rectangles handed on, and fills of more
// rectangles than a region holds handed on in pieces.
#include "platform/gdi/eng_region.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_path.h"

namespace {

using platform::gdi::EngClip;
using platform::gdi::EngPath;
using platform::gdi::FillRule;

struct Pt {
  double x, y;
};

// Rounds each corner to the nearest sixteenth of a pixel and closes every figure. A figure needs
// at least one point.
std::unique_ptr<EngPath> polygon_path(const std::vector<std::vector<Pt>>& figures) {
  auto path = std::make_unique<EngPath>();
  for (const auto& f : figures) {
    EXPECT_TRUE(
        path->move_to(POINTFIX{LONG(std::lround(f[0].x * 16)), LONG(std::lround(f[0].y * 16))}));
    std::vector<POINTFIX> rest;
    for (std::size_t i = 1; i < f.size(); ++i) {
      rest.push_back(POINTFIX{LONG(std::lround(f[i].x * 16)), LONG(std::lround(f[i].y * 16))});
    }
    EXPECT_TRUE(path->lines_to(rest.data(), ULONG(rest.size())));
    EXPECT_TRUE(path->close_figure());
  }
  return path;
}

// The winding number of the figures around a point, counted the plain way:
// signed crossings of a ray to the right.
int winding_at(const std::vector<std::vector<Pt>>& figures, double x, double y) {
  int w = 0;
  for (const auto& f : figures) {
    for (std::size_t i = 0; i < f.size(); ++i) {
      // The path holds 28.4 points: compare with what it holds.
      Pt a{std::lround(f[i].x * 16) / 16.0, std::lround(f[i].y * 16) / 16.0};
      const Pt& nb = f[(i + 1) % f.size()];
      Pt b{std::lround(nb.x * 16) / 16.0, std::lround(nb.y * 16) / 16.0};
      // An edge counts when one end is at or above y and the other below it, so a shared corner
      // counts once. Level edges drop out here, before the division by b.y - a.y.
      if ((a.y <= y) == (b.y <= y)) continue;
      double cx = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
      // Strictly to the right, so a point on a left edge is in and one on a right edge is out, the
      // same choice the scan makes. Edges going down count 1, as in the scan.
      if (cx > x) w += b.y > a.y ? 1 : -1;
    }
  }
  return w;
}

// Tests each rectangle in turn without relying on band order, so it still answers correctly if
// that order is broken.
bool in_bands(const std::vector<RECTL>& bands, LONG x, LONG y) {
  for (const RECTL& r : bands) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

std::vector<Pt> star(double cx, double cy, double r, int points, int step) {
  std::vector<Pt> p;
  for (int i = 0; i < points; ++i) {
    // Multiplying by step joins every step-th corner: 5 points with step 2 are visited as 0, 2, 4,
    // 1, 3. The quarter turn taken off puts the first corner at the top, since y grows downwards.
    double a = 2 * std::numbers::pi * (i * step % points) / points - std::numbers::pi / 2;
    p.push_back(Pt{cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

TEST(EngRegion, FillsHoldExactlyThePixelCentresInsideByEitherRule) {
  struct Case {
    const char* what;
    std::vector<std::vector<Pt>> figures;
  };
  // The two pairs of squares differ only in the second square's direction: their overlap winds to
  // 2 or to 0. The square on pixel centres holds pixels 0 to 19 across and 0 to 9 down. The last
  // figure passes all four sides of the window.
  const Case cases[] = {
      {"triangle", {{{3, 2}, {57.5, 20.25}, {10.7, 44.9}}}},
      {"concave arrow", {{{5, 5}, {50, 25}, {5, 45}, {20, 25}}}},
      {"self-crossing star", {star(30, 25, 22, 5, 2)}},
      {"seven-point star", {star(30, 25, 23.3, 7, 3)}},
      {"squares turning alike",
       {{{2, 2}, {30, 2}, {30, 30}, {2, 30}}, {{15, 15}, {50, 15}, {50, 45}, {15, 45}}}},
      {"squares turning apart",
       {{{2, 2}, {30, 2}, {30, 30}, {2, 30}}, {{15, 15}, {15, 45}, {50, 45}, {50, 15}}}},
      {"edges on pixel centres", {{{0.5, 0.5}, {20.5, 0.5}, {20.5, 10.5}, {0.5, 10.5}}}},
      {"overhanging the window", {{{-20, -7}, {80, 10}, {40, 70}}}},
  };
  const RECTL window{0, 0, 60, 50};
  for (const Case& c : cases) {
    for (FillRule rule : {FillRule::kAlternate, FillRule::kWinding}) {
      SCOPED_TRACE(std::string(c.what) +
                   (rule == FillRule::kWinding ? ", winding" : ", alternate"));
      auto path = polygon_path(c.figures);
      std::vector<RECTL> bands;
      FLONG options = rule == FillRule::kWinding ? FP_WINDINGMODE : FP_ALTERNATEMODE;
      // The clip is the window itself, so only the fill decides which pixels are in.
      ASSERT_TRUE(platform::gdi::fill_path_region(path.get(), options, {window}, window, &bands));
      int wrong = 0, inside = 0;
      for (LONG y = window.top; y < window.bottom; ++y) {
        for (LONG x = window.left; x < window.right; ++x) {
          int w = winding_at(c.figures, x + 0.5, y + 0.5);
          bool want = rule == FillRule::kWinding ? w != 0 : (w & 1) != 0;
          inside += want;
          if (in_bands(bands, x, y) != want) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0);
      // Without this a case whose figures missed the window would pass with nothing compared.
      EXPECT_GT(inside, 0);
      // Bands: rows of equal extent, apart, top to bottom, left to right.
      for (std::size_t i = 1; i < bands.size(); ++i) {
        const RECTL& a = bands[i - 1];
        const RECTL& b = bands[i];
        bool same_band = a.top == b.top;
        // Within a band a gap is required, since push_span joins runs that touch. Bands themselves
        // may touch.
        EXPECT_TRUE(same_band ? (a.bottom == b.bottom && a.right < b.left) : a.bottom <= b.top);
      }
    }
  }
}

TEST(EngRegion, TheCentreOfAStarIsOutByTheAlternateRuleAndInByWinding) {
  auto path = polygon_path({star(30, 30, 25, 5, 2)});
  const RECTL window{0, 0, 60, 60};
  std::vector<RECTL> alternate, winding;
  ASSERT_TRUE(
      platform::gdi::fill_path_region(path.get(), FP_ALTERNATEMODE, {window}, window, &alternate));
  ASSERT_TRUE(
      platform::gdi::fill_path_region(path.get(), FP_WINDINGMODE, {window}, window, &winding));
  // The five-pointed star goes around its centre twice: 2 is even, so alternate leaves it out, and
  // not zero, so winding fills it. The tip checked below is circled once and is in by both rules.
  EXPECT_FALSE(in_bands(alternate, 30, 30));
  EXPECT_TRUE(in_bands(winding, 30, 30));
  EXPECT_TRUE(in_bands(alternate, 30, 10));  // a point of the star
}

TEST(EngRegion, CurvesAreFollowedWithinAQuarterPixel) {
  // A circle of four cubic quarters (the kappa approximation strays less
  // than 0.03 pixels at this radius).
  const double r = 100, cx = 120.25, cy = 110.5, k = 0.5522847498 * r;
  auto path = std::make_unique<EngPath>();
  auto fix = [](double x, double y) {
    return POINTFIX{LONG(std::lround(x * 16)), LONG(std::lround(y * 16))};
  };
  ASSERT_TRUE(path->move_to(fix(cx + r, cy)));
  // Three points for each quarter: two controls and the end, which is also the start of the next
  // quarter.
  POINTFIX curves[12] = {fix(cx + r, cy + k), fix(cx + k, cy + r), fix(cx, cy + r),
                         fix(cx - k, cy + r), fix(cx - r, cy + k), fix(cx - r, cy),
                         fix(cx - r, cy - k), fix(cx - k, cy - r), fix(cx, cy - r),
                         fix(cx + k, cy - r), fix(cx + r, cy - k), fix(cx + r, cy)};
  ASSERT_TRUE(path->beziers_to(curves, 12));
  ASSERT_TRUE(path->close_figure());
  const RECTL window{0, 0, 240, 230};
  std::vector<RECTL> bands;
  ASSERT_TRUE(
      platform::gdi::fill_path_region(path.get(), FP_ALTERNATEMODE, {window}, window, &bands));
  int wrong = 0;
  for (LONG y = 0; y < 230; ++y) {
    for (LONG x = 0; x < 240; ++x) {
      double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
      // The 0.3 covers the quarter pixel of flattening and the 0.03 of the approximation. Pixels
      // whose centres lie within that ring may fall either way.
      if (d < r - 0.3 && !in_bands(bands, x, y)) ++wrong;
      if (d > r + 0.3 && in_bands(bands, x, y)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// What a device without GCAPS_BEZIERS is handed: the same figures as lines
// that keep to the curve, closed as the figure was, open ones left open.
TEST(EngRegion, CurvesFlattenToLinesOnTheCurve) {
  const double r = 100, cx = 120.25, cy = 110.5, k = 0.5522847498 * r;
  auto fix = [](double x, double y) {
    return POINTFIX{LONG(std::lround(x * 16)), LONG(std::lround(y * 16))};
  };
  struct Case {
    const char* name;
    bool closed;
    int quarters;
  };
  for (const Case& c : {Case{"closed circle", true, 4}, Case{"open half", false, 2}}) {
    SCOPED_TRACE(c.name);
    EngPath path;
    ASSERT_TRUE(path.move_to(fix(cx + r, cy)));
    POINTFIX curves[12] = {fix(cx + r, cy + k), fix(cx + k, cy + r), fix(cx, cy + r),
                           fix(cx - k, cy + r), fix(cx - r, cy + k), fix(cx - r, cy),
                           fix(cx - r, cy - k), fix(cx - k, cy - r), fix(cx, cy - r),
                           fix(cx + k, cy - r), fix(cx + r, cy - k), fix(cx + r, cy)};
    // The open half takes the first 6 points and stops at the left end of the circle.
    ASSERT_TRUE(path.beziers_to(curves, ULONG(3 * c.quarters)));
    if (c.closed) {
      ASSERT_TRUE(path.close_figure());
    }
    EngPath lines;
    ASSERT_TRUE(platform::gdi::flatten_to_lines(&path, RECTL{0, 0, 240, 230}, &lines));
    EXPECT_EQ(lines.fl & PO_BEZIERS, 0u);
    lines.enum_start();
    PATHDATA pd{};
    bool more = true;
    // Each quarter has second differences of about 46, so sqrt(3 * 46) rounds up to 12 lines: 49
    // points for the circle and 25 for the half, counting the start. The bound below asks for more
    // than 32 and 16.
    ULONG points = 0;
    FLONG last_flags = 0;
    while (more) {
      // `more` tells whether another batch follows, so the batch just filled is checked even when
      // it is false.
      more = lines.enumerate(&pd);
      EXPECT_EQ(pd.flags & PD_BEZIERS, 0u);
      for (ULONG i = 0; i < pd.count; ++i) {
        const double d = std::hypot(pd.pptfx[i].x / 16.0 - cx, pd.pptfx[i].y / 16.0 - cy);
        EXPECT_NEAR(d, r, 0.3) << "point " << points + i;
      }
      points += pd.count;
      // The close flag comes with the end of the subpath, so only the last batch's flags are
      // compared.
      last_flags = pd.flags;
    }
    // A quarter of radius 100 takes many lines, not its three control points.
    EXPECT_GT(points, ULONG(8 * c.quarters));
    EXPECT_EQ((last_flags & PD_CLOSEFIGURE) != 0, c.closed);
  }
  // A path the engine did not make is refused.
  PATHOBJ foreign{};
  EngPath out;
  EXPECT_FALSE(platform::gdi::flatten_to_lines(&foreign, RECTL{0, 0, 10, 10}, &out));
}

TEST(EngRegion, AFillIsCutToTheClipRegion) {
  // The third rectangle overlaps the first in columns 10 to 19 of rows 30 to 34, so the clip is
  // not simply a list of separate rectangles.
  auto clip = EngClip::create({{0, 0, 20, 40}, {30, 10, 60, 20}, {10, 30, 50, 35}});
  ASSERT_TRUE(clip);
  std::vector<RECTL> region;
  // A surface 55 wide cuts the second rectangle, which reaches to 60.
  ASSERT_TRUE(platform::gdi::clip_bands(clip.get(), SIZEL{55, 50}, &region));
  std::vector<std::vector<Pt>> figures = {star(28, 20, 20, 5, 2)};
  auto path = polygon_path(figures);
  std::vector<RECTL> bands;
  // The window is the bounds of the region, so the space between the clip's rectangles is removed
  // by the intersection and not by the scan.
  ASSERT_TRUE(platform::gdi::fill_path_region(path.get(), FP_WINDINGMODE, region,
                                              platform::gdi::bounds_of(region), &bands));
  int wrong = 0;
  for (LONG y = 0; y < 50; ++y) {
    // Runs past the surface's 55 columns to catch pixels filled beyond it.
    for (LONG x = 0; x < 70; ++x) {
      // The clip written out by hand, so the expected result does not depend on the band code
      // under test.
      bool in_clip = x < 55 && ((x < 20 && y < 40) || (x >= 30 && y >= 10 && y < 20) ||
                                (x >= 10 && x < 50 && y >= 30 && y < 35));
      bool want = in_clip && winding_at(figures, x + 0.5, y + 0.5) != 0;
      if (in_bands(bands, x, y) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(EngRegion, HugePathsAreCutToTheWindowBeforeScanning) {
  // Coordinates near the 28.4 limit: a triangle and a curve sweeping far
  // outside a small window.
  constexpr double kFar = 100000000.0;
  // 100000000 * 16 is 1.6e9, which still fits a 32-bit LONG. The window sees only a tiny part of
  // each edge, so an error in the slope or starting point would show as wrong pixels.
  std::vector<std::vector<Pt>> figures = {{{-kFar, -kFar}, {kFar, -kFar / 2}, {10, kFar}}};
  auto path = polygon_path(figures);
  const RECTL window{0, 0, 64, 64};
  std::vector<RECTL> bands;
  ASSERT_TRUE(
      platform::gdi::fill_path_region(path.get(), FP_ALTERNATEMODE, {window}, window, &bands));
  int wrong = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) {
      if (in_bands(bands, x, y) != ((winding_at(figures, x + 0.5, y + 0.5) & 1) != 0)) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);

  auto curve = std::make_unique<EngPath>();
  ASSERT_TRUE(curve->move_to(POINTFIX{0, 0}));
  // Both controls lie far outside while the ends are at (0, 0) and (0, 64), and the closing edge
  // runs along x = 0. Flattening has to halve again and again near the window while distant parts
  // become chords.
  POINTFIX c[3] = {{LONG(kFar * 16), 0}, {LONG(kFar * 16), LONG(kFar * 16)}, {0, 64 * 16}};
  ASSERT_TRUE(curve->beziers_to(c, 3));
  ASSERT_TRUE(curve->close_figure());
  ASSERT_TRUE(
      platform::gdi::fill_path_region(curve.get(), FP_ALTERNATEMODE, {window}, window, &bands));
  // The curve bulges far to the right: the whole window is inside.
  ASSERT_EQ(bands.size(), 1u);
  // One band means that every row gave the same span: it starts at the closing edge and is cut at
  // the window's right side.
  EXPECT_EQ(bands[0].left, 0);
  EXPECT_EQ(bands[0].top, 0);
  EXPECT_EQ(bands[0].right, 64);
  EXPECT_EQ(bands[0].bottom, 64);
}

TEST(EngRegion, PathsWithoutAreaOrOutsideTheWindowGiveNoRegion) {
  struct Case {
    const char* what;
    std::vector<std::vector<Pt>> figures;
  };
  // The line's two edges cross each row at one x, so its spans have no width. The sliver is held
  // as 10.625 to 11.375, between the centres 10.5 and 11.5, so its edges cover no row. The last
  // triangle misses the window altogether.
  const Case cases[] = {
      {"line there and back", {{{2, 2}, {40, 30}}}},
      {"sliver between centres", {{{0, 10.6}, {40, 10.6}, {40, 11.4}, {0, 11.4}}}},
      {"outside", {{{100, 100}, {200, 100}, {200, 200}}}},
  };
  const RECTL window{0, 0, 64, 64};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto path = polygon_path(c.figures);
    // Starts with a rectangle in it, so the test also shows that old contents are removed.
    std::vector<RECTL> bands{{1, 1, 2, 2}};
    EXPECT_TRUE(
        platform::gdi::fill_path_region(path.get(), FP_WINDINGMODE, {window}, window, &bands));
    EXPECT_TRUE(bands.empty());
  }
  // A path without points is a valid fill of nothing, unlike the foreign path below, which is
  // refused.
  EngPath empty;
  std::vector<RECTL> bands;
  EXPECT_TRUE(platform::gdi::fill_path_region(&empty, FP_WINDINGMODE, {window}, window, &bands));
  EXPECT_TRUE(bands.empty());
  PATHOBJ foreign{};
  EXPECT_FALSE(platform::gdi::fill_path_region(&foreign, FP_WINDINGMODE, {window}, window, &bands));
}

TEST(EngRegion, RunsMergeDownTheRowsIntoOneRectangleEach) {
  // A tall bar beside a triangle: band form splits the bar at every row of
  // the triangle, merged runs keep it whole.
  auto path = polygon_path({{{0, 0}, {10, 0}, {10, 40}, {0, 40}}, {{20, 0}, {60, 0}, {20, 40}}});
  const RECTL window{0, 0, 64, 64};
  std::vector<RECTL> bands;
  ASSERT_TRUE(
      platform::gdi::fill_path_region(path.get(), FP_ALTERNATEMODE, {window}, window, &bands));
  std::vector<RECTL> merged = platform::gdi::merge_runs_down(bands);
  // In row y the slanted side crosses at 59.5 - y, so the run is [20, 59 - y). Row 0 ends at 59
  // and row 39 is empty, which leaves 39 runs of differing width.
  EXPECT_EQ(merged.size(), 40u);  // the bar, and the triangle's 39 rows
  // Counts visits instead of marking pixels, so a pixel covered by two rectangles shows up as an
  // error.
  int covered[64][64] = {};
  for (const RECTL& r : merged) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      for (LONG x = r.left; x < r.right; ++x) ++covered[y][x];
    }
  }
  int wrong = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) wrong += covered[y][x] != (in_bands(bands, x, y) ? 1 : 0);
  }
  EXPECT_EQ(wrong, 0);
  // The result is sorted by top and then left, so the bar comes before the triangle's first run.
  EXPECT_EQ(merged[0].left, 0);
  EXPECT_EQ(merged[0].bottom, 40);

  // And the region as a clip enumerates the same pixels, once each.
  auto clip = EngClip::create(bands);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->rectangles().size(), bands.size());
  EXPECT_EQ(clip->iDComplexity, DC_COMPLEX);
  int enumerated[64][64] = {};
  // Room for seven rectangles at a time, while the bands hold 79: two in each of 39 rows and the
  // bar alone in the last. The enumeration therefore has to carry on over several calls.
  struct {
    ULONG c;
    RECTL arcl[7];
  } batch;
  EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), FALSE, CT_RECTANGLES, CD_RIGHTDOWN, 0), bands.size());
  BOOL more;
  do {
    // The batch is used before `more` is looked at, since the last call may bring rectangles as
    // well.
    more = CLIPOBJ_bEnum(clip.get(), sizeof batch, &batch.c);
    for (ULONG i = 0; i < batch.c; ++i) {
      const RECTL& r = batch.arcl[i];
      for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) ++enumerated[y][x];
      }
    }
  } while (more);
  wrong = 0;
  for (LONG y = 0; y < 64; ++y) {
    for (LONG x = 0; x < 64; ++x) wrong += enumerated[y][x] != (in_bands(bands, x, y) ? 1 : 0);
  }
  EXPECT_EQ(wrong, 0);
}

TEST(EngRegion, RegionsIntersectAsPixelSets) {
  std::vector<RECTL> a = {{0, 0, 10, 5}, {20, 0, 30, 5}, {0, 5, 30, 9}};
  std::vector<RECTL> b = {{5, 2, 25, 7}, {0, 7, 3, 12}};
  // Expected by hand: {5, 2, 10, 5}, {20, 2, 25, 5}, {5, 5, 25, 7} and {0, 7, 3, 9}. The second
  // band of a meets both bands of b, so neither list may move on too early.
  std::vector<RECTL> c = platform::gdi::intersect_bands(a, b);
  int wrong = 0;
  for (LONG y = 0; y < 15; ++y) {
    for (LONG x = 0; x < 35; ++x) {
      bool want = in_bands(a, x, y) && in_bands(b, x, y);
      if (in_bands(c, x, y) != want) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  // A region without bands has nothing in common with any other.
  EXPECT_TRUE(platform::gdi::intersect_bands(a, {}).empty());
}

TEST(EngRegion, APieceIsCutToTheClipInItsOwnRows) {
  const std::vector<RECTL> clip = {
      {0, 0, 50, 10}, {0, 10, 5, 20}, {10, 10, 50, 20}, {0, 20, 50, 40}};
  // Its rows 12 to 17 lie inside the clip's middle band, so the first and last clip rectangles
  // take no part. The gap from 5 to 10 in that band splits {2, 12, 30, 15} into {2, 12, 5, 15} and
  // {10, 12, 30, 15}.
  const std::vector<RECTL> piece = {{2, 12, 30, 15}, {40, 12, 45, 15}, {3, 15, 60, 18}};
  const std::vector<RECTL> cut = platform::gdi::clip_piece(piece, clip);
  int wrong = 0;
  for (LONG y = 0; y < 45; ++y)
    for (LONG x = 0; x < 70; ++x)
      wrong += in_bands(cut, x, y) != (in_bands(piece, x, y) && in_bands(clip, x, y)) ? 1 : 0;
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(platform::gdi::clip_piece(piece, {}).empty());
}

TEST(EngRegion, AFillOfMoreRectanglesThanAClipHoldsIsHandedOnInPieces) {
  // 1220 slim parallelograms at 45 degrees, 5 pixels apart, across 5000 x
  // 1100 pixels: 1000 runs a row, over a million rectangles.
  std::vector<std::vector<Pt>> figures;
  for (int i = 0; i < 1220; ++i) {
    // Figures start 1100 to the left because each moves right by one pixel a row, and 6100 / 5 =
    // 1220 of them keep every row full. In fixed point each is 1.375 wide and starts a run one
    // pixel wide, so no row equals the one above and no band grows.
    const double x = 5 * i - 1100 + 0.5;
    figures.push_back({{x, 0}, {x + 1.4, 0}, {x + 1101.4, 1100}, {x + 1100, 1100}});
  }
  auto path = polygon_path(figures);
  const RECTL window{0, 0, 5000, 1100};
  for (FLONG rule : {FLONG(FP_ALTERNATEMODE), FLONG(FP_WINDINGMODE)}) {
    SCOPED_TRACE(rule == FP_WINDINGMODE ? "winding" : "alternate");
    std::vector<unsigned char> got(std::size_t(window.right) * window.bottom, 0), want = got;
    std::size_t rectangles = 0;
    ASSERT_TRUE(
        platform::gdi::fill_path_pieces(path.get(), rule, window, [&](std::vector<RECTL>& piece) {
          // With 1000 runs a row a piece closes after 65 rows: 65000 rectangles fit and 66000
          // would not.
          EXPECT_LE(piece.size(), platform::gdi::kPieceRectangles);
          rectangles += piece.size();
          for (const RECTL& r : piece)
            for (LONG y = r.top; y < r.bottom; ++y)
              for (LONG x = r.left; x < r.right; ++x) ++got[std::size_t(y) * window.right + x];
          return true;
        }));
    // Shows that the fill is beyond what a single region may hold; otherwise the pieces would
    // prove nothing.
    EXPECT_GT(rectangles, platform::gdi::kMaxClipRectangles);
    // The fill as two halves of the window find it, each a region of its
    // own: a pixel is in or out by its centre, whatever the window.
    for (LONG left = 0; left < window.right; left += window.right / 2) {
      const RECTL strip{left, 0, left + window.right / 2, window.bottom};
      std::vector<RECTL> bands;
      // Each half has about 550000 rectangles, few enough for one region. Figures that cross the
      // middle are scanned in both halves and have to join without a missing pixel.
      ASSERT_TRUE(platform::gdi::fill_path_region(path.get(), rule, {strip}, strip, &bands));
      for (const RECTL& r : bands)
        for (LONG y = r.top; y < r.bottom; ++y)
          for (LONG x = r.left; x < r.right; ++x) want[std::size_t(y) * window.right + x] = 1;
    }
    EXPECT_TRUE(got == want);
  }
}

}  // namespace
