// Strokes to regions: one-pixel lines and their styles, geometric pens with
// their caps, joins, miter limit, dashes and transform; long paths handed on
// in pieces, and windows taller than a coverage stroked slice by slice.
#include "platform/gdi/eng_stroke.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_coverage.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_region.h"
#include "platform/gdi/eng_xform.h"

namespace {

using platform::gdi::EngPath;
using platform::gdi::StyleSteps;

POINTFIX fix(double x, double y) {
  return POINTFIX{LONG(std::lround(x * 16)), LONG(std::lround(y * 16))};
}

std::unique_ptr<EngPath> polyline(const std::vector<std::pair<double, double>>& p, bool closed) {
  auto path = std::make_unique<EngPath>();
  EXPECT_TRUE(path->move_to(fix(p[0].first, p[0].second)));
  std::vector<POINTFIX> rest;
  for (std::size_t i = 1; i < p.size(); ++i) rest.push_back(fix(p[i].first, p[i].second));
  EXPECT_TRUE(path->lines_to(rest.data(), ULONG(rest.size())));
  if (closed) {
    EXPECT_TRUE(path->close_figure());
  }
  return path;
}

constexpr RECTL kWindow{0, 0, 100, 100};

// The whole region of a stroke within `window`, its pieces gathered; false
// when the path cannot be drawn or the region needs more than
// kMaxClipRectangles rectangles.
bool stroke_region(PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* la, StyleSteps steps,
                   const RECTL& window, std::vector<RECTL>* bands) {
  bands->clear();
  std::vector<RECTL> shape;
  const bool done = platform::gdi::stroke_path_pieces(
      path, xform, la, steps, window, [&](std::vector<RECTL>& piece) {
        if (shape.size() + piece.size() > platform::gdi::kMaxClipRectangles) return false;
        shape.insert(shape.end(), piece.begin(), piece.end());
        return true;
      });
  if (!done) return false;
  *bands = platform::gdi::intersect_bands(shape, {window});
  return true;
}

std::vector<RECTL> stroke(PATHOBJ* path, LINEATTRS* la, XFORMOBJ* xform = nullptr,
                          StyleSteps steps = {}) {
  std::vector<RECTL> bands;
  EXPECT_TRUE(
      stroke_region(path, xform, la, steps, kWindow, &bands));
  return bands;
}

bool in(const std::vector<RECTL>& bands, LONG x, LONG y) {
  for (const RECTL& r : bands) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

// The lit pixels of one row, as a string of '#' and '.'.
std::string row(const std::vector<RECTL>& bands, LONG y, LONG from, LONG to) {
  std::string s;
  for (LONG x = from; x < to; ++x) s += in(bands, x, y) ? '#' : '.';
  return s;
}

long long area(const std::vector<RECTL>& bands) {
  long long a = 0;
  for (const RECTL& r : bands) a += (long long)(r.right - r.left) * (r.bottom - r.top);
  return a;
}

LINEATTRS cosmetic() { return LINEATTRS{0, JOIN_MITER, ENDCAP_BUTT, {}, 10.0f, 0, nullptr, {}}; }

LINEATTRS pen(float width, ULONG join, ULONG cap) {
  LINEATTRS la{LA_GEOMETRIC, join, cap, {}, 10.0f, 0, nullptr, {}};
  la.elWidth.e = width;
  return la;
}

TEST(EngStroke, CosmeticLinesLightOnePixelPerStepAndLeaveOutTheLast) {
  LINEATTRS la = cosmetic();
  auto h = polyline({{2, 5}, {12, 5}}, false);
  auto b = stroke(h.get(), &la);
  EXPECT_EQ(row(b, 5, 0, 14), "..##########..");
  EXPECT_EQ(area(b), 10);

  auto d = polyline({{10, 10}, {20, 20}}, false);
  b = stroke(d.get(), &la);
  EXPECT_EQ(area(b), 10);
  for (LONG i = 0; i < 10; ++i) EXPECT_TRUE(in(b, 10 + i, 10 + i)) << i;

  // A closed square lights its whole outline once.
  auto sq = polyline({{20, 20}, {30, 20}, {30, 30}, {20, 30}}, true);
  b = stroke(sq.get(), &la);
  EXPECT_EQ(area(b), 40);
  EXPECT_EQ(row(b, 20, 19, 32), ".###########.");
  EXPECT_EQ(row(b, 25, 19, 32), ".#.........#.");

  // Steep lines step along y; a line crossing the window's edge is cut.
  auto steep = polyline({{50, -40}, {53, 60}}, false);
  b = stroke(steep.get(), &la);
  EXPECT_EQ(area(b), 60);
  EXPECT_EQ(platform::gdi::bounds_of(b).top, 0);
}

TEST(EngStroke, CosmeticStylesAlternateStartWithAGapAndCarryTheirState) {
  auto line = polyline({{0, 1}, {20, 1}}, false);
  struct Case {
    const char* what;
    FLONG fl;
    std::vector<LONG> style;
    LONG state;
    const char* want;
  };
  const Case cases[] = {
      {"alternate", LA_ALTERNATE, {}, 0, "#.#.#.#.#.#.#.#.#.#."},
      {"alternate from a gap", LA_ALTERNATE | LA_STARTGAP, {}, 0, ".#.#.#.#.#.#.#.#.#.#"},
      {"dash 3 gap 2", LA_STYLED, {3, 2}, 0, "###..###..###..###.."},
      {"odd count read twice", LA_STYLED, {3}, 0, "###...###...###...##"},
      {"from a gap", LA_STYLED | LA_STARTGAP, {3, 2}, 0, "...##...##...##...##"},
      {"state: element 1, one in", LA_STYLED, {3, 2}, (1 << 16) | 1, ".###..###..###..###."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<FLOAT_LONG> style;
    for (LONG v : c.style) style.push_back(FLOAT_LONG{.l = v});
    LINEATTRS la = cosmetic();
    la.fl = c.fl;
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    la.elStyleState.l = c.state;
    auto b = stroke(line.get(), &la);
    EXPECT_EQ(row(b, 1, 0, 20), c.want);
  }
  // The state left by one stroke continues the pattern in the next.
  std::vector<FLOAT_LONG> style = {FLOAT_LONG{.l = 3}, FLOAT_LONG{.l = 2}};
  LINEATTRS la = cosmetic();
  la.fl = LA_STYLED;
  la.cstyle = 2;
  la.pstyle = style.data();
  auto first = polyline({{0, 1}, {7, 1}}, false);
  auto second = polyline({{7, 1}, {20, 1}}, false);
  auto a = stroke(first.get(), &la);
  EXPECT_EQ(la.elStyleState.l, 2);  // element 0, two in
  auto b = stroke(second.get(), &la);
  EXPECT_EQ(row(a, 1, 0, 7) + row(b, 1, 7, 20), "###..###..###..###..");
  // Style steps of the device: two style units a pixel halves the dashes.
  la.elStyleState.l = 0;
  auto line2 = polyline({{0, 1}, {20, 1}}, false);
  std::vector<FLOAT_LONG> longer = {FLOAT_LONG{.l = 6}, FLOAT_LONG{.l = 4}};
  la.pstyle = longer.data();
  b = stroke(line2.get(), &la, nullptr, StyleSteps{2, 2, 1});
  EXPECT_EQ(row(b, 1, 0, 20), "###..###..###..###..");
}

TEST(EngStroke, GeometricCapsEndTheLineAsAsked) {
  auto line = polyline({{20, 50}, {60, 50}}, false);
  struct Case {
    ULONG cap;
    const char* row50;  // x 10 to 70
    const char* row46;
  };
  const Case cases[] = {
      {ENDCAP_BUTT, "..........########################################..........",
       "..........########################################.........."},
      {ENDCAP_SQUARE, ".....##################################################.....",
       ".....##################################################....."},
      {ENDCAP_ROUND, ".....##################################################.....",
       ".......##############################################......."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cap);
    LINEATTRS la = pen(10, JOIN_ROUND, c.cap);
    auto b = stroke(line.get(), &la);
    EXPECT_EQ(row(b, 50, 10, 70), c.row50);
    EXPECT_EQ(row(b, 46, 10, 70), c.row46);
    EXPECT_FALSE(in(b, 40, 44));
    EXPECT_TRUE(in(b, 40, 45));
    EXPECT_TRUE(in(b, 40, 54));
    EXPECT_FALSE(in(b, 40, 55));
  }
}

TEST(EngStroke, JoinsFollowTheirKindAndTheMiterLimit) {
  // A right angle at (50, 20): the outer corner pixel (54, 15) lies in the
  // miter only; the bevel cuts it, the round join too but keeps more.
  auto corner = polyline({{10, 20}, {50, 20}, {50, 60}}, false);
  LINEATTRS miter = pen(10, JOIN_MITER, ENDCAP_BUTT);
  LINEATTRS bevel = pen(10, JOIN_BEVEL, ENDCAP_BUTT);
  LINEATTRS round = pen(10, JOIN_ROUND, ENDCAP_BUTT);
  auto m = stroke(corner.get(), &miter), v = stroke(corner.get(), &bevel),
       r = stroke(corner.get(), &round);
  EXPECT_TRUE(in(m, 54, 15));
  EXPECT_FALSE(in(v, 54, 15));
  EXPECT_FALSE(in(r, 54, 15));
  EXPECT_TRUE(in(r, 53, 17));
  EXPECT_FALSE(in(v, 53, 17));
  EXPECT_LT(area(v), area(r));
  EXPECT_LT(area(r), area(m));

  // A sharp turn of about 11.4 degrees: the miter is about ten widths long,
  // past a limit of 9 it is bevelled, within 11 it is drawn.
  auto sharp = polyline({{10, 50}, {80, 50}, {10, 64}}, false);
  LINEATTRS tight = pen(4, JOIN_MITER, ENDCAP_BUTT), loose = tight;
  tight.eMiterLimit = 9;
  loose.eMiterLimit = 11;
  auto t = stroke(sharp.get(), &tight), l = stroke(sharp.get(), &loose);
  EXPECT_LT(platform::gdi::bounds_of(t).right, 84);
  EXPECT_GE(platform::gdi::bounds_of(l).right, 95);
}

TEST(EngStroke, GeometricDashesAreCappedPiecesInWorldUnits) {
  auto line = polyline({{0, 50}, {100, 50}}, false);
  std::vector<FLOAT_LONG> style = {FLOAT_LONG{.e = 10}, FLOAT_LONG{.e = 10}};
  LINEATTRS la = pen(4, JOIN_MITER, ENDCAP_BUTT);
  la.cstyle = 2;
  la.pstyle = style.data();
  auto b = stroke(line.get(), &la);
  EXPECT_EQ(row(b, 50, 0, 40), "##########..........##########..........");
  la.fl |= LA_STARTGAP;
  b = stroke(line.get(), &la);
  EXPECT_EQ(row(b, 50, 0, 40), "..........##########..........##########");
  la.fl &= ~LA_STARTGAP;
  la.elStyleState.e = 5;
  b = stroke(line.get(), &la);
  EXPECT_EQ(row(b, 50, 0, 40), "#####..........##########..........#####");
  la.elStyleState.e = 0;
  la.iEndCap = ENDCAP_SQUARE;
  b = stroke(line.get(), &la);
  EXPECT_EQ(row(b, 50, 0, 40), "############......##############......##");

  // A dash around a corner is joined, not cut.
  auto corner = polyline({{10, 10}, {30, 10}, {30, 40}}, false);
  std::vector<FLOAT_LONG> long_dash = {FLOAT_LONG{.e = 30}, FLOAT_LONG{.e = 5}};
  LINEATTRS lj = pen(6, JOIN_MITER, ENDCAP_BUTT);
  lj.cstyle = 2;
  lj.pstyle = long_dash.data();
  b = stroke(corner.get(), &lj);
  EXPECT_TRUE(in(b, 32, 7));  // the miter's corner

  std::vector<FLOAT_LONG> bad = {FLOAT_LONG{.e = 3}, FLOAT_LONG{.e = -1}};
  lj.pstyle = bad.data();
  std::vector<RECTL> bands;
  EXPECT_FALSE(stroke_region(corner.get(), nullptr, &lj, {}, kWindow, &bands));
}

TEST(EngStroke, TheTransformShapesThePen) {
  // A pen 4 world units wide under a scale of 2 in y and 1 in x: a
  // horizontal line is 8 pixels thick, a vertical one 4.
  auto xform = platform::gdi::EngXform::create(XFORML{1, 0, 0, 2, 0, 0});
  ASSERT_TRUE(xform);
  auto h = polyline({{10, 30}, {60, 30}}, false);
  auto v = polyline({{80, 10}, {80, 60}}, false);
  LINEATTRS la = pen(4, JOIN_MITER, ENDCAP_BUTT);
  auto bh = stroke(h.get(), &la, xform.get());
  auto bv = stroke(v.get(), &la, xform.get());
  RECTL rh = platform::gdi::bounds_of(bh), rv = platform::gdi::bounds_of(bv);
  EXPECT_EQ(rh.bottom - rh.top, 8);
  EXPECT_EQ(rv.right - rv.left, 4);
  EXPECT_EQ(rh.left, 10);
  EXPECT_EQ(rv.top, 10);
}

TEST(EngStroke, ADotOfAZeroLengthLineShowsOnlyWithRoundOrSquareCaps) {
  auto dot = polyline({{50, 50}, {50, 50}}, false);
  LINEATTRS butt = pen(8, JOIN_ROUND, ENDCAP_BUTT), round = pen(8, JOIN_ROUND, ENDCAP_ROUND),
            square = pen(8, JOIN_ROUND, ENDCAP_SQUARE);
  EXPECT_EQ(area(stroke(dot.get(), &butt)), 0);
  EXPECT_NEAR(area(stroke(dot.get(), &round)), 50, 6);  // pi 4^2
  EXPECT_EQ(area(stroke(dot.get(), &square)), 64);
}

TEST(EngStroke, PensBeyondReasonAreRefusedNotDrawn) {
  auto line = polyline({{0, 50}, {100, 50}}, false);
  std::vector<RECTL> bands;
  struct Case {
    const char* what;
    float width;
    std::vector<float> dash;
  };
  const Case cases[] = {
      {"infinite width", INFINITY, {}},       {"no number for a width", NAN, {}},
      {"wider than any page", 1e9f, {}},      {"a dash pattern of millionths", 4, {1e-6f, 1e-6f}},
      {"an infinite dash", 4, {INFINITY, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LINEATTRS la = pen(c.width, JOIN_MITER, ENDCAP_BUTT);
    std::vector<FLOAT_LONG> style;
    for (float d : c.dash) style.push_back(FLOAT_LONG{.e = d});
    la.cstyle = ULONG(style.size());
    la.pstyle = style.empty() ? nullptr : style.data();
    EXPECT_FALSE(stroke_region(line.get(), nullptr, &la, {}, kWindow, &bands));
    // Each refusal says why, once.
    const char* why = platform::gdi::take_path_refusal();
    ASSERT_NE(why, nullptr);
    if (!c.dash.empty()) {
      EXPECT_NE(std::string(why).find("dash"), std::string::npos) << why;
    }
    EXPECT_EQ(platform::gdi::take_path_refusal(), nullptr);
  }
  // A singular transform cannot carry a pen.
  auto flat = platform::gdi::EngXform::create(XFORML{1, 0, 2, 0, 0, 0});
  LINEATTRS la = pen(4, JOIN_MITER, ENDCAP_BUTT);
  EXPECT_FALSE(stroke_region(line.get(), flat.get(), &la, {}, kWindow, &bands));
  EXPECT_NE(platform::gdi::take_path_refusal(), nullptr);
}

// ---- Long paths --------------------------------------------------------------

// 1220 lines at 45 degrees, 5 pixels apart, across a window of 5000 x 1100
// pixels: 1000 runs a row, a region of over a million rectangles, more
// than one clip region holds.
constexpr int kLines = 1220;
constexpr double kHeight = 1100;
constexpr RECTL kWide{0, 0, 5000, 1100};

enum class Kind { kLines, kDashed, kCurves, kHairlines };

void figure_of(EngPath* path, Kind kind, int i) {
  const double x = 5 * i - kHeight + 0.5;
  EXPECT_TRUE(path->move_to(fix(x, 0)));
  if (kind == Kind::kCurves) {
    POINTFIX c[3] = {fix(x + 0.2 * kHeight + 20, 0.3 * kHeight),
                     fix(x + 0.8 * kHeight - 20, 0.7 * kHeight), fix(x + kHeight, kHeight)};
    EXPECT_TRUE(path->beziers_to(c, 3));
  } else {
    POINTFIX end = fix(x + kHeight, kHeight);
    EXPECT_TRUE(path->lines_to(&end, 1));
  }
}

LINEATTRS pen_of(Kind kind, std::vector<FLOAT_LONG>* dashes) {
  if (kind == Kind::kHairlines) return cosmetic();
  LINEATTRS la = pen(2, JOIN_ROUND, ENDCAP_ROUND);
  if (kind == Kind::kDashed) {
    *dashes = {FLOAT_LONG{.e = 30}, FLOAT_LONG{.e = 10}};
    la.cstyle = 2;
    la.pstyle = dashes->data();
  }
  return la;
}

// Bands painted into a grid of the window, each pixel once.
void paint(const std::vector<RECTL>& bands, const RECTL& w, std::vector<unsigned char>* grid) {
  for (const RECTL& r : bands)
    for (LONG y = r.top; y < r.bottom; ++y)
      for (LONG x = r.left; x < r.right; ++x)
        ++(*grid)[std::size_t(y - w.top) * (w.right - w.left) + (x - w.left)];
}

TEST(EngStroke, APathOfManyLongLinesIsHandedOnInPiecesAsItsLinesOneByOne) {
  const RECTL& w = kWide;
  // All the lines; of the other kinds every fifth line, enough to cross
  // rows and slices as often.
  const struct {
    const char* what;
    Kind kind;
    int step;
  } kinds[] = {{"lines", Kind::kLines, 1},
               {"dashed", Kind::kDashed, 5},
               {"curves", Kind::kCurves, 5},
               {"hairlines", Kind::kHairlines, 5}};
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    std::vector<FLOAT_LONG> dashes;
    EngPath all;
    for (int i = 0; i < kLines; i += k.step) figure_of(&all, k.kind, i);
    LINEATTRS la = pen_of(k.kind, &dashes);
    std::vector<unsigned char> got(std::size_t(w.right) * w.bottom, 0), want = got;
    std::size_t rectangles = 0;
    LONG next_row = w.top;
    ASSERT_TRUE(platform::gdi::stroke_path_pieces(
        &all, nullptr, &la, {}, w, [&](std::vector<RECTL>& piece) {
          EXPECT_LE(piece.size(), platform::gdi::kPieceRectangles);
          EXPECT_GE(piece.front().top, next_row);
          next_row = piece.back().bottom;
          rectangles += piece.size();
          paint(piece, w, &got);
          return true;
        }));
    if (k.step == 1) {
      EXPECT_GT(rectangles, platform::gdi::kMaxClipRectangles);
    }
    // The same pixels as each line stroked alone, each pixel once.
    for (int i = 0; i < kLines; i += k.step) {
      EngPath one;
      figure_of(&one, k.kind, i);
      LINEATTRS single = pen_of(k.kind, &dashes);
      std::vector<RECTL> bands;
      ASSERT_TRUE(stroke_region(&one, nullptr, &single, {}, w, &bands));
      for (const RECTL& r : bands)
        for (LONG y = r.top; y < r.bottom; ++y)
          for (LONG x = r.left; x < r.right; ++x) want[std::size_t(y) * w.right + x] = 1;
    }
    EXPECT_TRUE(got == want);
  }
}

TEST(EngStroke, AWindowTallerThanACoverageIsStrokedSliceBySlice) {
  // Narrow, the window is one slice; 40000 pixels wide, a slice holds
  // fewer rows than its 3000, and the stroke is made in several.
  const RECTL narrow{0, 0, 160, 3000}, wide{0, 0, 40000, 3000};
  ASSERT_LT(platform::gdi::Coverage::rows_for(wide.right), 1000);
  ASSERT_GE(platform::gdi::Coverage::rows_for(narrow.right), 3000);
  auto zigzag = polyline({{20, -10}, {140, 700}, {30, 1500}, {130, 2300}, {20, 3010}}, false);
  auto loop = std::make_unique<EngPath>();
  ASSERT_TRUE(loop->move_to(fix(80, 100)));
  POINTFIX c[6] = {fix(300, 900),   fix(-150, 2100), fix(80, 2900),
                   fix(-100, 1900), fix(260, 1000),  fix(80, 100)};
  ASSERT_TRUE(loop->beziers_to(c, 6));
  ASSERT_TRUE(loop->close_figure());
  std::vector<FLOAT_LONG> dashes = {FLOAT_LONG{.e = 70}, FLOAT_LONG{.e = 25}};
  std::vector<FLOAT_LONG> dots = {FLOAT_LONG{.l = 5}, FLOAT_LONG{.l = 3}};
  struct Case {
    const char* what;
    EngPath* path;
    LINEATTRS la;
  };
  Case cases[] = {{"wide miter zigzag", zigzag.get(), pen(15, JOIN_MITER, ENDCAP_SQUARE)},
                  {"dashed closed curve", loop.get(), pen(9, JOIN_ROUND, ENDCAP_ROUND)},
                  {"styled hairline", zigzag.get(), cosmetic()}};
  cases[1].la.cstyle = 2;
  cases[1].la.pstyle = dashes.data();
  cases[2].la.fl = LA_STYLED;
  cases[2].la.cstyle = 2;
  cases[2].la.pstyle = dots.data();
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    LINEATTRS one = c.la, sliced = c.la;
    std::vector<RECTL> a, b;
    ASSERT_TRUE(stroke_region(c.path, nullptr, &one, {}, narrow, &a));
    ASSERT_TRUE(stroke_region(c.path, nullptr, &sliced, {}, wide, &b));
    EXPECT_GT(area(a), 1500);
    std::vector<unsigned char> ga(std::size_t(narrow.right) * narrow.bottom, 0), gb = ga;
    paint(a, narrow, &ga);
    paint(b, narrow, &gb);
    EXPECT_TRUE(ga == gb);
    // A style goes on where the whole stroke ends.
    EXPECT_EQ(one.elStyleState.l, sliced.elStyleState.l);
  }
}

}  // namespace
