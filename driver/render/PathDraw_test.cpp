#include "driver/render/PathDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "driver/render/Cmd.h"
#include "driver/render/testing/DrawTestJob.h"
#include "driver/render/testing/PathTestSupport.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_xform.h"
#include "platform/gdi/testing/test_bitmap.h"
#include "platform/win/win_errors.h"
#include "tests/interop/PbmCompare.h"
#include "tests/interop/ToolRun.h"

namespace {

using draw_test::Coverage;
using draw_test::CoverageOf;
using draw_test::DrawTestJob;
using draw_test::kBandRows;
using draw_test::kBandWidth;
using draw_test::PageFileJob;
using path_test::Fix;
using path_test::MakePath;
using path_test::PathPtr;
using platform::gdi::EngBrush;
using platform::gdi::EngClip;
using platform::gdi::testing::TestBitmap;

constexpr MIX kCopyPen = 0x0D0D;

LINEATTRS Cosmetic(LONG width = 1) {
  LINEATTRS la{};
  la.elWidth.l = width;
  return la;
}

// A geometric pen of `width` pixels with round joins and ends.
LINEATTRS RoundPen(float width) {
  LINEATTRS la{};
  la.fl = LA_GEOMETRIC;
  la.iJoin = JOIN_ROUND;
  la.iEndCap = ENDCAP_ROUND;
  la.elWidth.e = width;
  return la;
}

TEST(DrvStrokePathImpl, NoOperationMissingArgumentsAndNoFillRule) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto path = MakePath({{{2, 2}, {30, 2}}}, false);
  auto brush = EngBrush::create_solid(0);
  LINEATTRS la = Cosmetic();
  EXPECT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                &la, 0x0B0B));
  EXPECT_EQ(t.inkCount(), 0);
  struct Case {
    SURFOBJ* so;
    PATHOBJ* path;
    LINEATTRS* la;
  } const missing[] = {
      {nullptr, path.get(), &la}, {t.surface(), nullptr, &la}, {t.surface(), path.get(), nullptr}};
  for (const Case& c : missing) {
    SetLastError(0);
    EXPECT_FALSE(
        DrvStrokePathImpl(c.so, c.path, nullptr, nullptr, brush.get(), nullptr, c.la, kCopyPen));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // A geometric pen needs its transform.
  LINEATTRS geometric{};
  geometric.fl = LA_GEOMETRIC;
  geometric.elWidth.e = 2.0F;
  EXPECT_FALSE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                 &geometric, kCopyPen));
  auto square = MakePath({{{2, 2}, {10, 2}, {10, 10}, {2, 10}}}, true);
  EXPECT_FALSE(
      DrvFillPathImpl(t.surface(), square.get(), nullptr, brush.get(), nullptr, kCopyPen, 0));
  EXPECT_EQ(t.inkCount(), 0);
  EXPECT_TRUE(DrvFillPathImpl(t.surface(), square.get(), nullptr, brush.get(), nullptr, kCopyPen,
                              FP_WINDINGMODE));
  // The band's polygon fill leaves out the far end of each run.
  EXPECT_EQ(t.inkCount(), 9 * 8);
  EXPECT_TRUE(t.ink(2, 2) && t.ink(9, 10));
  EXPECT_EQ(t.job()->fillPolygon, nullptr);
}

TEST(DrvStrokePathImpl, WideHorizontalLineCoversItsColumns) {
  struct Case {
    bool vector;
    LONG first, last;
  } const cases[] = {{false, 10, 19}, {true, 9, 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vector);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    if (c.vector) t.enableVectorPaths();
    auto path = MakePath({{{10, 8}, {20, 8}}}, false);
    auto brush = EngBrush::create_solid(0);
    LINEATTRS la = Cosmetic(3);
    ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                  &la, kCopyPen));
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x)
        EXPECT_EQ(t.ink(x, y), y >= 7 && y <= 9 && x >= c.first && x <= c.last) << x << "," << y;
  }
}

// A stamp position sent while a header/footer or annotation drawing state is
// on moves the paths drawn then (a stamp's frame, text drawn as outlines) by
// the position, as it moves the stamp's text; without a drawing state or a
// position they stay where they are drawn. Lines, curves and closed figures
// alike, stroked, filled or both.
TEST(PathDraw, StampPositionMovesThePathsOfTheDrawingState) {
  struct Case {
    const char* what;
    DWORD header, annotation, placed;
    int kind;
    bool curve;
    POINTL shift;  // how far the path lands from where it is drawn
  } const cases[] = {
      {"annotation, placed, stroke", 0, 1, 1, kPathStroke, false, {9, 3}},
      {"annotation, placed back, fill", 0, 1, 1, kPathFill, false, {-4, -2}},
      {"header, placed, stroke and fill", 1, 0, 1, kPathStrokeAndFill, false, {12, 1}},
      {"annotation, placed, curve", 0, 1, 1, kPathStroke, true, {7, 2}},
      {"annotation, nothing placed", 0, 1, 0, kPathStroke, false, {0, 0}},
      {"placed, no drawing state", 0, 0, 1, kPathFill, false, {0, 0}},
  };
  // The frame: a closed rectangle, or a curve from one corner to the other.
  const auto frame = [](bool curve, POINTL by) {
    PathPtr path(EngCreatePath());
    PATHOBJ_bMoveTo(path.get(), Fix(10 + by.x, 6 + by.y));
    if (curve) {
      POINTFIX bezier[3] = {Fix(20 + by.x, 2 + by.y), Fix(30 + by.x, 14 + by.y),
                            Fix(40 + by.x, 10 + by.y)};
      PATHOBJ_bPolyBezierTo(path.get(), bezier, 3);
    } else {
      POINTFIX rest[3] = {Fix(30 + by.x, 6 + by.y), Fix(30 + by.x, 12 + by.y),
                          Fix(10 + by.x, 12 + by.y)};
      PATHOBJ_bPolyLineTo(path.get(), rest, 3);
    }
    PATHOBJ_bCloseFigure(path.get());
    return path;
  };
  const auto draw = [](DrawTestJob& t, PATHOBJ* path, int kind) {
    auto brush = EngBrush::create_solid(0);
    LINEATTRS la = Cosmetic(1);
    return PathDraw(t.surface(), path, nullptr, nullptr, brush.get(), &la, brush.get(), nullptr,
                    kCopyPen, kind == kPathStroke ? 0 : FP_ALTERNATEMODE, kind);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    JobState& state = t.pdev()->job.state;
    state.headerDrawing = c.header;
    state.annotationDrawing = c.annotation;
    state.stampPlaced = c.placed;
    state.stampShift = c.shift.x == 0 && c.shift.y == 0 ? POINTL{8, 2} : c.shift;
    ASSERT_EQ(draw(t, frame(c.curve, {0, 0}).get(), c.kind), 1);
    DrawTestJob reference;
    ASSERT_TRUE(reference.ok());
    ASSERT_EQ(draw(reference, frame(c.curve, c.shift).get(), c.kind), 1);
    ASSERT_GT(t.inkCount(), 0);
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x)
        EXPECT_EQ(t.ink(x, y), reference.ink(x, y)) << x << "," << y;
  }
}

// A frame of a geometric pen wider than a pixel, stroked without vector
// paths while a stamp position is held, lands where the stamp's text goes
// and is widened there as the engine widens it (round joins filling the
// corners): the same pixels as the engine's stroke of the moved frame.
TEST(PathDraw, StampPositionMovesAWidePenBeforeTheEngineWidensIt) {
  struct Case {
    const char* what;
    POINTL shift;
    float width;
  } const cases[] = {
      {"moved right and down", {9, 3}, 5.0F},
      {"moved left and up", {-6, -2}, 3.0F},
  };
  const auto frame = [](POINTL by) {
    return MakePath({{{12 + by.x, 4 + by.y},
                      {40 + by.x, 4 + by.y},
                      {40 + by.x, 10 + by.y},
                      {12 + by.x, 10 + by.y}}},
                    true);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    JobState& state = t.pdev()->job.state;
    state.headerDrawing = 1;
    state.stampPlaced = 1;
    state.stampShift = c.shift;
    LINEATTRS pen = RoundPen(c.width);
    auto identity = platform::gdi::EngXform::create(XFORML{1, 0, 0, 1, 0, 0});
    auto brush = EngBrush::create_solid(0);
    ASSERT_EQ(PathDraw(t.surface(), frame({0, 0}).get(), nullptr, identity.get(), brush.get(), &pen,
                       nullptr, nullptr, kCopyPen, 0, kPathStroke),
              1);
    auto engine = draw_test::BlankEngineBitmap();
    ASSERT_TRUE(EngStrokePath(engine->so(), frame(c.shift).get(), nullptr, identity.get(),
                              brush.get(), nullptr, &pen, kCopyPen));
    ASSERT_GT(t.inkCount(), 0);
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x)
        EXPECT_EQ(t.ink(x, y), engine->ink(x, y)) << x << "," << y;
  }
}

// A frame of a header/footer line tiled over an N-up sheet (item 1288 on)
// goes onto the whole sheet, not into the page's band: on the page's first
// band it is drawn where it was sent, in a band of its own, and kept where
// its stamp position puts it on the sheet (beyond the page's own size), the
// same pixels as the frame drawn moved; later bands leave it out. A line
// placed on each page (item 1288 off) is drawn into the band.
TEST(PathDraw, FramesOfALineTiledOverAnNupSheetAreKeptForTheSheet) {
  struct Case {
    const char* what;
    INT perSheet;
    uint32_t band;
    float penWidth;  // 0: a cosmetic pen
    bool curve;
    bool kept;  // else drawn into the band (band 1) or left out
  } const cases[] = {
      {"rectangle, cosmetic pen", 1, 1, 0, false, true},
      {"rectangle, wide pen widened by the engine", 1, 1, 5.0F, false, true},
      {"curve", 1, 1, 0, true, true},
      {"a later band", 1, 2, 0, false, false},
      {"line placed on each page", 0, 1, 0, false, false},
  };
  const POINTL shift{100, 40};
  const auto frame = [](bool curve) {
    PathPtr path(EngCreatePath());
    PATHOBJ_bMoveTo(path.get(), Fix(10, 4));
    if (curve) {
      POINTFIX bezier[3] = {Fix(20, 1), Fix(30, 13), Fix(40, 10)};
      PATHOBJ_bPolyBezierTo(path.get(), bezier, 3);
    } else {
      POINTFIX rest[3] = {Fix(40, 4), Fix(40, 11), Fix(10, 11)};
      PATHOBJ_bPolyLineTo(path.get(), rest, 3);
    }
    PATHOBJ_bCloseFigure(path.get());
    return path;
  };
  const auto draw = [&](DrawTestJob& t, const Case& c) {
    LINEATTRS pen = c.penWidth != 0 ? RoundPen(c.penWidth) : Cosmetic(1);
    auto identity = platform::gdi::EngXform::create(XFORML{1, 0, 0, 1, 0, 0});
    auto brush = EngBrush::create_solid(0);
    return PathDraw(t.surface(), frame(c.curve).get(), nullptr, identity.get(), brush.get(), &pen,
                    nullptr, nullptr, kCopyPen, 0, kPathStroke);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    PageOutputParams& b = t.page();
    // The first page of two a sheet: the sheet lies across, 16 x 64.
    b.nupKind = 1;
    b.pageNumber = 1;
    b.pageWidth = b.sheetWidth = kBandWidth;
    b.pageHeight = b.sheetHeight = kBandRows;
    b.bandNumber = c.band;
    t.pdev()->job.settings.overlayPerSheet = c.perSheet;
    JobState& state = t.pdev()->job.state;
    state.headerDrawing = 1;
    state.stampPlaced = 1;
    state.stampShift = shift;
    ASSERT_EQ(draw(t, c), 1);
    // The band is the page's again, whole.
    EXPECT_EQ(b.bandWidth, static_cast<uint32_t>(kBandWidth));
    EXPECT_EQ(b.bandBottom, static_cast<uint32_t>(kBandRows));
    EXPECT_EQ(b.blackPlane, t.base.plane.data());
    EXPECT_EQ(t.job()->sheetInk.banded, 0u);
    // The reference: the frame drawn on a page of its own.
    DrawTestJob reference;
    ASSERT_TRUE(reference.ok());
    ASSERT_EQ(draw(reference, c), 1);
    ASSERT_GT(reference.inkCount(), 0);
    SheetInkStore& ink = t.job()->sheetInk;
    if (!c.kept) {
      EXPECT_EQ(ink.count, 0u);
      // A later band leaves it out (band 1 draws it moved, here off the band).
      if (c.band != 1) {
        EXPECT_EQ(t.inkCount(), 0);
      }
      continue;
    }
    EXPECT_EQ(t.inkCount(), 0);
    ASSERT_GT(ink.count, 0u);
    std::vector<std::pair<LONG, LONG>> kept, want;
    for (uint32_t i = 0; i < ink.count; ++i) {
      const SheetInkGlyph& g = ink.glyphs[i];
      EXPECT_EQ(g.clear, 0);
      EXPECT_EQ(g.plane, 0);
      const uint8_t* rows = ink.bits + g.offset;
      const LONG rowBytes = (g.width + 7) / 8;
      for (LONG y = 0; y < g.height; ++y)
        for (LONG x = 0; x < g.width; ++x)
          if ((rows[y * rowBytes + x / 8] >> (7 - x % 8)) & 1) kept.emplace_back(g.x + x, g.y + y);
    }
    for (LONG y = 0; y < kBandRows; ++y)
      for (LONG x = 0; x < kBandWidth; ++x)
        if (reference.ink(x, y)) want.emplace_back(x + shift.x, y + shift.y);
    std::sort(kept.begin(), kept.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(kept, want);
    std::free(ink.glyphs);
    std::free(ink.bits);
    ink = SheetInkStore{};
  }
}

TEST(DrvStrokePathImpl, DottedCosmeticPenAt600DpiStepsIn24Pixels) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.base.t->set(21, 600), 0);
  auto path = MakePath({{{0, 4}, {60, 4}}, {{0, 10}, {40, 10}, {40, 15}}}, false);
  auto brush = EngBrush::create_solid(0);
  FLOAT_LONG style[2];
  style[0].l = 1;
  style[1].l = 1;
  LINEATTRS la = Cosmetic();
  la.cstyle = 2;
  la.pstyle = style;
  ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                &la, kCopyPen));
  for (LONG x = 0; x < kBandWidth; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(t.ink(x, 4), x < 24 || (x >= 48 && x < 60));
  }
  // The dash state runs on from the first figure (12 pixels into a dash)
  // through the second's corner.
  for (LONG x = 0; x < 40; ++x) EXPECT_EQ(t.ink(x, 10), x < 12 || x >= 36) << x;
  for (LONG y = 10; y < kBandRows; ++y) EXPECT_EQ(t.ink(40, y), y < 15) << y;
}

TEST(DrvStrokeAndFillPathImpl, OutlineInThePensBrushOverTheFill) {
  struct Case {
    ULONG pen, fill;
  } const cases[] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    auto path = MakePath({{{4, 2}, {20, 2}, {20, 12}, {4, 12}}}, true);
    auto pen = EngBrush::create_solid(c.pen);
    auto fill = EngBrush::create_solid(c.fill);
    LINEATTRS la = Cosmetic();
    ASSERT_TRUE(DrvStrokeAndFillPathImpl(t.surface(), path.get(), nullptr, nullptr, pen.get(), &la,
                                         fill.get(), nullptr, kCopyPen, FP_WINDINGMODE));
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        const bool inside = x >= 4 && x <= 20 && y >= 2 && y <= 12;
        const bool outline = inside && (x == 4 || x == 20 || y == 2 || y == 12);
        // Each line leaves its last pixel out; the corners are drawn by the
        // next line.
        const bool penInk = c.pen == 0;
        const bool expected = outline ? penInk : (inside ? !penInk : false);
        EXPECT_EQ(t.ink(x, y), expected) << x << "," << y;
      }
    }
  }
}

TEST(DrvFillPathImpl, VectorPathsHandCurvesAndFiguresToTheEngine) {
  struct Case {
    const char* name;
    bool bezier;
    int figures;
    FLONG rule;
    bool engine;
  } const cases[] = {
      {"ellipse", true, 1, FP_WINDINGMODE, true},
      {"two figures", false, 2, FP_WINDINGMODE, true},
      {"even-odd", false, 1, FP_ALTERNATEMODE, true},
      {"winding", false, 1, FP_WINDINGMODE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    t.enableVectorPaths();
    PathPtr path;
    if (c.bezier) {
      path.reset(EngCreatePath());
      PATHOBJ_bMoveTo(path.get(), Fix(20, 1));
      POINTFIX curve[6] = {Fix(30, 1),  Fix(30, 14), Fix(20, 14),
                           Fix(10, 14), Fix(10, 1),  Fix(20, 1)};
      PATHOBJ_bPolyBezierTo(path.get(), curve, 6);
      PATHOBJ_bCloseFigure(path.get());
    } else if (c.figures == 2) {
      path = MakePath({{{2, 2}, {10, 2}, {10, 10}}, {{20, 2}, {30, 2}, {30, 10}}}, true);
    } else {
      path = MakePath({{{2, 2}, {12, 2}, {12, 12}, {2, 12}}}, true);
    }
    auto brush = EngBrush::create_solid(0);
    ASSERT_TRUE(
        DrvFillPathImpl(t.surface(), path.get(), nullptr, brush.get(), nullptr, kCopyPen, c.rule));
    EXPECT_EQ(t.copyBitsCalls > 0, c.engine);
    EXPECT_GT(t.inkCount(), 0);
  }
}

// The distance of the centre of pixel (x, y) from the closed outline.
double OutlineDistance(const std::vector<POINTL>& figure, LONG x, LONG y) {
  const double px = x + 0.5, py = y + 0.5;
  double best = 1e9;
  for (size_t i = 0; i < figure.size(); ++i) {
    const POINTL& a = figure[i];
    const POINTL& b = figure[(i + 1) % figure.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double u = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    u = std::clamp(u, 0.0, 1.0);
    best = std::min(best, std::hypot(px - (a.x + u * dx), py - (a.y + u * dy)));
  }
  return best;
}

// The pixels where the band and the engine's bitmap differ, each checked to
// lie within `tolerance` of the outline; `drawn` gets the engine's ink.
int CompareWithEngine(const DrawTestJob& t, const TestBitmap& engine,
                      const std::vector<POINTL>& outline, double tolerance, int* drawn) {
  int differ = 0;
  for (LONG y = 0; y < kBandRows; ++y) {
    for (LONG x = 0; x < kBandWidth; ++x) {
      const bool mine = t.ink(x, y);
      *drawn += engine.ink(x, y) ? 1 : 0;
      if (mine == engine.ink(x, y)) continue;
      ++differ;
      EXPECT_LE(OutlineDistance(outline, x, y), tolerance) << x << "," << y << " " << mine;
    }
  }
  return differ;
}

// The driver's fill of a single figure agrees with the engine's fill of the
// same path on a 1-bit engine bitmap: the two differ only in which pixels
// along the outline they take (pixel centres within 1.5 pixels of it).
TEST(DrvFillPathImpl, SingleFigureMatchesTheEngine) {
  const std::vector<std::vector<POINTL>> shapes[] = {
      {{{2, 2}, {40, 2}, {40, 13}, {2, 13}}},
      {{{3, 1}, {50, 6}, {20, 14}}},
      {{{5, 1}, {60, 1}, {30, 15}, {45, 3}, {10, 12}}},
  };
  for (const auto& shape : shapes) {
    for (FLONG rule : {FP_WINDINGMODE, FP_ALTERNATEMODE}) {
      SCOPED_TRACE(testing::Message() << shape[0].size() << " points, rule " << rule);
      DrawTestJob t;
      ASSERT_TRUE(t.ok());
      auto path = MakePath(shape, true);
      auto brush = EngBrush::create_solid(0);
      ASSERT_TRUE(
          DrvFillPathImpl(t.surface(), path.get(), nullptr, brush.get(), nullptr, kCopyPen, rule));
      auto engine = draw_test::BlankEngineBitmap();
      auto ink = EngBrush::create_solid(0);
      ASSERT_TRUE(
          EngFillPath(engine->so(), path.get(), nullptr, ink.get(), nullptr, kCopyPen, rule));
      int drawn = 0;
      const int differ = CompareWithEngine(t, *engine, shape[0], 1.5, &drawn);
      EXPECT_GT(drawn, 0);
      EXPECT_LE(differ * 10, drawn);
    }
  }
}

TEST(PathThinLineEmphasis, ThinHalftonedLinesDarken) {
  struct Case {
    ULONG item356, item355;
    LONG width;
    int halftone;
    int grey;
  } const cases[] = {
      {2, 1, 1, 1, 100}, {1, 1, 1, 1, 0}, {2, 1, 2, 1, 200}, {0, 1, 1, 1, 200}, {2, 1, 1, 0, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.item356 << " " << c.width << " " << c.halftone);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    ASSERT_EQ(t.base.t->set(356, c.item356), 0);
    ASSERT_EQ(t.base.t->set(355, c.item355), 0);
    t.page().blackHalftone = c.halftone;
    t.page().fillGrey = 200;
    LINEATTRS la = Cosmetic(c.width);
    EXPECT_EQ(PathThinLineEmphasis(t.pdev(), &la), 1);
    EXPECT_EQ(t.page().fillGrey, c.grey);
  }
}

TEST(PathAppendSegment, NeverStoresPastItsCapacity) {
  struct Case {
    std::vector<RmJobPoint> before;
    CmdSegment segment;
    int capacity;
    int result;
  } const cases[] = {
      {{}, {1, 1, 5, 1}, 4, 2},
      {{}, {1, 1, 5, 1}, 1, -1},
      {{{1, 1}, {5, 1}}, {5, 1, 5, 5}, 3, 3},          // the first end is shared
      {{{1, 1}, {5, 1}}, {6, 1, 5, 5}, 3, -1},         // one place, both ends due
      {{{1, 1}, {5, 1}, {5, 5}}, {5, 5, 1, 1}, 3, 3},  // closes on the first point
      {{{1, 1}, {5, 1}}, {5, 1, 5, 5}, 2, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    std::vector<RmJobPoint> points(static_cast<size_t>(c.capacity) + 1, RmJobPoint{-9, -9});
    std::copy(c.before.begin(), c.before.end(), points.begin());
    const int used = static_cast<int>(c.before.size());
    EXPECT_EQ(PathAppendSegment(c.segment, points.data(), used, c.capacity), c.result);
    EXPECT_EQ(points[static_cast<size_t>(c.capacity)].x, -9);
  }
}

TEST(PathFillSpanClipped, CutsToTheBounds) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  const RECTL bounds{10, 2, 20, 6};
  struct Case {
    LONG x, y, length;
    int drawn;
  } const cases[] = {{0, 3, 0, 0},  {0, 1, 30, 0}, {0, 6, 30, 0},
                     {20, 3, 5, 0}, {0, 3, 11, 1}, {15, 4, 30, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(PathFillSpanClipped(t.job(), bounds, c.x, c.y, c.length), c.drawn);
  EXPECT_TRUE(t.ink(10, 3));
  EXPECT_FALSE(t.ink(11, 3));
  EXPECT_FALSE(t.ink(14, 4));
  EXPECT_TRUE(t.ink(15, 4) && t.ink(19, 4));
  EXPECT_FALSE(t.ink(20, 4));
  EXPECT_EQ(t.inkCount(), 6);
}

TEST(DrvStrokePathImpl, RectangleClipCutsTheLine) {
  DrawTestJob t;
  ASSERT_TRUE(t.ok());
  auto clip = EngClip::create({RECTL{8, 0, 30, 16}});
  auto path = MakePath({{{2, 5}, {40, 5}}}, false);
  auto brush = EngBrush::create_solid(0);
  LINEATTRS la = Cosmetic();
  ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), clip.get(), nullptr, brush.get(), nullptr,
                                &la, kCopyPen));
  for (LONG x = 0; x < kBandWidth; ++x) EXPECT_EQ(t.ink(x, 5), x >= 8 && x < 30) << x;
  EXPECT_EQ(t.inkCount(), 22);
}

}  // namespace

// Sloped lines, one pixel and wide, agree with the engine's stroke of the
// same path: differences only along the line's edges.
TEST(DrvStrokePathImpl, SlopedLinesMatchTheEngine) {
  struct Case {
    POINTL a, b;
    LONG width;
  } const cases[] = {
      {{2, 1}, {60, 14}, 1}, {{5, 14}, {20, 1}, 1}, {{3, 3}, {50, 12}, 3}, {{10, 13}, {30, 2}, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " width " << c.width);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    auto path = MakePath({{c.a, c.b}}, false);
    auto brush = EngBrush::create_solid(0);
    LINEATTRS la = Cosmetic(c.width);
    ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                  &la, kCopyPen));
    auto engine = draw_test::BlankEngineBitmap();
    // The engine draws a cosmetic line one pixel wide: a wide one is
    // compared with the geometric pen of the same width.
    LINEATTRS engineLine{};
    engineLine.fl = LA_GEOMETRIC;
    engineLine.iEndCap = ENDCAP_BUTT;
    engineLine.iJoin = JOIN_MITER;
    engineLine.eMiterLimit = 10.0F;
    engineLine.elWidth.e = static_cast<FLOATL>(c.width);
    LINEATTRS cosmetic = Cosmetic();
    auto identity = platform::gdi::EngXform::create(XFORML{1, 0, 0, 1, 0, 0});
    auto ink = EngBrush::create_solid(0);
    ASSERT_TRUE(EngStrokePath(engine->so(), path.get(), nullptr, identity.get(), ink.get(), nullptr,
                              c.width == 1 ? &cosmetic : &engineLine, kCopyPen));
    int drawn = 0;
    // Within the line's half width and one pixel of its centre line.
    const int differ = CompareWithEngine(t, *engine, {c.a, c.b}, c.width / 2.0 + 1.0, &drawn);
    EXPECT_GT(drawn, 0);
    EXPECT_LE(differ * 2, drawn);
  }
}

// A stroke-and-fill keeps its figures apart and fills them by the call's
// rule: a square inside a square is a hole by the even-odd rule only.
TEST(DrvStrokeAndFillPathImpl, FiguresKeepTheFillRule) {
  for (FLONG rule : {FP_ALTERNATEMODE, FP_WINDINGMODE}) {
    SCOPED_TRACE(rule);
    DrawTestJob t;
    ASSERT_TRUE(t.ok());
    auto path = MakePath(
        {{{2, 1}, {40, 1}, {40, 15}, {2, 15}}, {{10, 5}, {30, 5}, {30, 11}, {10, 11}}}, true);
    auto brush = EngBrush::create_solid(0);
    LINEATTRS la = Cosmetic();
    ASSERT_TRUE(DrvStrokeAndFillPathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(),
                                         &la, brush.get(), nullptr, kCopyPen, rule));
    EXPECT_EQ(t.ink(20, 8), rule == FP_WINDINGMODE);
    EXPECT_TRUE(t.ink(5, 8));
    EXPECT_TRUE(t.ink(10, 8));  // the inner outline
    EXPECT_FALSE(t.ink(50, 8));
  }
}

// A stroke that the driver draws with vector paths on: in TIFF mode any
// colour but white is drawn black (solid where its grey would be
// halftoned); in page-file mode a colour of the black plane is solid there
// and red keeps its halftone in the red plane. Without vector paths greys
// are halftoned in the plane of their colour.
TEST(DrvStrokePathImpl, VectorPathStrokeColours) {
  struct Case {
    bool pageFile, vector;
    ULONG colour;
    Coverage black, red;
  } const cases[] = {
      {false, false, 0x808080, Coverage::kHalftone, Coverage::kNone},
      {false, true, 0x808080, Coverage::kSolid, Coverage::kNone},
      {false, false, 0xFF0000, Coverage::kHalftone, Coverage::kNone},
      {false, true, 0xFF0000, Coverage::kSolid, Coverage::kNone},
      {false, true, 0xFFFFFF, Coverage::kNone, Coverage::kNone},
      {true, false, 0x808080, Coverage::kHalftone, Coverage::kNone},
      {true, true, 0x808080, Coverage::kSolid, Coverage::kNone},
      {true, false, 0xFF0000, Coverage::kNone, Coverage::kHalftone},
      {true, true, 0xFF0000, Coverage::kNone, Coverage::kHalftone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page file " << c.pageFile << " vector " << c.vector
                                    << " colour " << std::hex << c.colour);
    PageFileJob t;
    ASSERT_TRUE(t.ok());
    if (c.pageFile) {
      ASSERT_EQ(t.base.t->set(1326, 1), 0);  // page-file mode
    } else {
      t.page().planeMode = 0;  // TIFF mode: one plane
      t.page().redPlane = nullptr;
    }
    ASSERT_EQ(t.base.t->set(356, 0), 0);
    if (c.vector) t.enableVectorPaths();
    t.page().blackHalftone = 1;
    t.page().redHalftone = 1;
    auto path = MakePath({{{0, 4}, {64, 4}}}, false);
    auto brush = EngBrush::create_solid(c.colour);
    LINEATTRS la = Cosmetic(3);
    ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                  &la, kCopyPen));
    int black = 0, red = 0;
    for (LONG y = 0; y < kBandRows; ++y) {
      for (LONG x = 0; x < kBandWidth; ++x) {
        const bool line = y >= 3 && y <= 5;
        black += line && t.ink(x, y) ? 1 : 0;
        red += line && t.redInk(x, y) ? 1 : 0;
        if (!line) {
          EXPECT_FALSE(t.ink(x, y) || t.redInk(x, y)) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(CoverageOf(black, 3 * kBandWidth), c.black) << black;
    EXPECT_EQ(CoverageOf(red, 3 * kBandWidth), c.red) << red;
    EXPECT_EQ(t.page().pathState, 0);
  }
}

// The shapes the driver draws itself, drawn into a 600 dpi band and by
// Ghostscript from the same geometry: lines as butt-capped strokes centred
// where the band's lines lie, dashes with the same dash array, polygons as
// fills. At most 0.02% of the pixels differ beyond one pixel.
TEST(PathDrawInterop, LinesDashesAndPolygonsMatchGhostscriptAt600Dpi) {
  constexpr LONG kWidth = 1200;  // 2 x 1 inches
  constexpr LONG kHeight = 600;
  struct Line {
    POINTL a, b;
    LONG width;
    bool dotted;
  } const lines[] = {
      {{50, 50}, {500, 50}, 1, false},     {{50, 100}, {500, 100}, 5, false},
      {{600, 50}, {600, 300}, 1, false},   {{650, 50}, {650, 300}, 4, false},
      {{50, 150}, {530, 150}, 1, true},    {{720, 40}, {720, 560}, 3, true},
      {{100, 200}, {1100, 450}, 1, false}, {{100, 300}, {900, 580}, 6, false},
      {{800, 60}, {1150, 300}, 3, false},
  };
  const std::vector<std::vector<POINTL>> polygons = {
      {{780, 320}, {1180, 340}, {1000, 590}},
      {{60, 380}, {300, 330}, {200, 420}, {400, 560}, {40, 560}},
  };
  DrawTestJob t(kWidth, kHeight);
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t.base.t->set(21, 600), 0);
  ASSERT_EQ(t.base.t->set(356, 0), 0);
  auto brush = EngBrush::create_solid(0);
  FLOAT_LONG dots[2];
  dots[0].l = 1;
  dots[1].l = 1;
  for (const Line& l : lines) {
    auto path = MakePath({{l.a, l.b}}, false);
    LINEATTRS la = Cosmetic(l.width);
    if (l.dotted) {
      la.cstyle = 2;
      la.pstyle = dots;
    }
    ASSERT_TRUE(DrvStrokePathImpl(t.surface(), path.get(), nullptr, nullptr, brush.get(), nullptr,
                                  &la, kCopyPen));
  }
  for (const auto& polygon : polygons) {
    auto path = MakePath({polygon}, true);
    ASSERT_TRUE(DrvFillPathImpl(t.surface(), path.get(), nullptr, brush.get(), nullptr, kCopyPen,
                                FP_WINDINGMODE));
  }

  TempDir dir;
  std::ofstream ps(dir.path() / "paths.ps");
  ps << "%!PS\n<< /PageSize [144 72] >> setpagedevice\n"
        "72 600 div dup scale 0 600 translate 1 -1 scale 0 setlinecap 0 setlinejoin\n";
  for (const Line& l : lines) {
    // An axis-aligned line covers w pixels from w / 2 before it along
    // the other axis; a sloped one runs through pixel centres.
    const double across = -(l.width / 2) + l.width / 2.0;
    double dx = 0.5, dy = 0.5;
    if (l.a.y == l.b.y) dx = 0.0, dy = across;
    if (l.a.x == l.b.x) dx = across, dy = 0.0;
    ps << (l.dotted ? "[24 24] 0 setdash\n" : "[] 0 setdash\n") << l.width << " setlinewidth "
       << l.a.x + dx << ' ' << l.a.y + dy << " moveto " << l.b.x + dx << ' ' << l.b.y + dy
       << " lineto stroke\n";
  }
  for (const auto& polygon : polygons) {
    ps << "newpath " << polygon[0].x << ' ' << polygon[0].y << " moveto\n";
    for (size_t i = 1; i < polygon.size(); ++i)
      ps << polygon[i].x << ' ' << polygon[i].y << " lineto\n";
    ps << "closepath fill\n";
  }
  ps << "showpage\n";
  ps.close();
  const std::string out = (dir.path() / "paths.pbm").string();
  const ToolRun r = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pbmraw -r600 -sOutputFile='" +
                            out + "' '" + (dir.path() / "paths.ps").string() + "'",
                        dir.path());
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<unsigned char> theirs = ReadPbm(out, kWidth, kHeight);
  ASSERT_EQ(theirs.size(), size_t{kWidth} * kHeight);
  std::vector<unsigned char> ours(size_t{kWidth} * kHeight);
  long long ink = 0;
  for (LONG y = 0; y < kHeight; ++y) {
    for (LONG x = 0; x < kWidth; ++x) {
      ours[size_t(y) * kWidth + x] = t.ink(x, y) ? 1 : 0;
      ink += t.ink(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(ink, 20000);
  const long long differing = Differences(ours, theirs, kWidth, kHeight);
  ::testing::Test::RecordProperty("pixels_differing", std::to_string(differing));
  EXPECT_LE(differing, LONGLONG{kWidth} * kHeight * 2 / 10000);
}
