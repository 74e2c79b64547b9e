#include "driver/render/PathDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/ComItemRead.h"
#include "driver/render/BltDraw.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/CmdPolygon.h"
#include "driver/render/Pat.h"
#include "driver/render/Pdev.h"
#include "driver/render/SheetStamp.h"
#include "driver/render/TxtDraw.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_xform.h"
#include "platform/win/win_errors.h"

namespace {

constexpr ULONG kWhite = 0xFFFFFF;
constexpr WORD kItemYResolution = 21;

RmPdev* PdevOf(const SURFOBJ* so) {
  if (so == nullptr) return nullptr;
  auto* pdev = reinterpret_cast<RmPdev*>(so->dhpdev);
  return PdevIsValid(pdev) ? pdev : nullptr;
}

RmJobPoint Pixel(const POINTFIX& p) { return RmJobPoint{p.x >> 4, p.y >> 4}; }

bool Geometric(const LINEATTRS* la) { return la != nullptr && (la->fl & LA_GEOMETRIC) != 0; }

// The style element i of the pen in pixels (an element of 0 counts as the
// line width).
LONG StyleElement(RmPdev* pdev, const LINEATTRS* la, ULONG i, LONG width) {
  const FLOAT_LONG& e = la->pstyle[i % la->cstyle];
  LONG value = 0;
  if (Geometric(la)) {
    value = static_cast<LONG>(e.e);
  } else {
    const LONG scale =
        static_cast<LONG>(static_cast<SHORT>(ComReadItem(pdev, kItemYResolution))) / 25;
    value = static_cast<LONG>(
        std::clamp<LONGLONG>(LONGLONG{e.l} * std::max<LONG>(scale, 1), 0, LONG{1} << 24));
  }
  return value > 0 ? value : width;
}

// What the walks find: the sizes of the fill polygon's figures, whether a
// segment is sloped, the number of figures.
struct PathShape {
  std::vector<LONG> figureSizes;
  bool anySloped = false;
  ULONG figures = 0;
};

// Walks the path: for every segment (joining, own and closing ones) calls
// `visit(segment, closing, newFigure)`; false from it stops the walk.
template <class Visit>
bool WalkPath(PATHOBJ* ppo, Visit&& visit) {
  PATHOBJ_vEnumStart(ppo);
  PATHDATA data{};
  POINTFIX last{};
  POINTFIX first{};
  bool haveLast = false;
  BOOL more = TRUE;
  while (more) {
    data = PATHDATA{};
    more = PATHOBJ_bEnum(ppo, &data);
    if (data.count == 0 || data.pptfx == nullptr) continue;
    const bool begins = (data.flags & PD_BEGINSUBPATH) != 0;
    if (begins) {
      first = data.pptfx[0];
      if (!visit(nullptr, false, true)) return false;
    } else if (haveLast) {
      const CmdSegment join{Pixel(last).x, Pixel(last).y, Pixel(data.pptfx[0]).x,
                            Pixel(data.pptfx[0]).y};
      if (!visit(&join, false, false)) return false;
    }
    for (ULONG i = 1; i < data.count; ++i) {
      const RmJobPoint a = Pixel(data.pptfx[i - 1]);
      const RmJobPoint b = Pixel(data.pptfx[i]);
      if (a.x == b.x && a.y == b.y) continue;
      if ((a.x < 0 && b.x < 0) || (a.y < 0 && b.y < 0)) continue;
      const CmdSegment s{a.x, a.y, b.x, b.y};
      if (!visit(&s, false, false)) return false;
    }
    last = data.pptfx[data.count - 1];
    haveLast = true;
    if ((data.flags & PD_CLOSEFIGURE) != 0) {
      const CmdSegment close{Pixel(last).x, Pixel(last).y, Pixel(first).x, Pixel(first).y};
      if (!visit(&close, true, false)) return false;
    }
  }
  return true;
}

bool Sloped(const CmdSegment& s) { return s.x0 != s.x1 && s.y0 != s.y1; }

// The fill polygon of the job record, freed when the call ends.
struct FillPolygon {
  RmJobData* job = nullptr;
  bool allocate(RmJobData* j, ULONGLONG capacity) {
    job = j;
    if (capacity == 0 || capacity > static_cast<ULONGLONG>(kCmdMaxPolygonCoordinate)) return false;
    job->fillPolygon = static_cast<RmJobPoint*>(PSMEM_ALLOC(capacity * sizeof(RmJobPoint)));
    if (job->fillPolygon == nullptr) return false;
    job->fillPolygonCapacity = static_cast<INT>(capacity);
    job->fillPolygonCount = 0;
    return true;
  }
  ~FillPolygon() {
    if (job == nullptr || job->fillPolygon == nullptr) return;
    PSMEM_FREE(job->fillPolygon);
    job->fillPolygon = nullptr;
    job->fillPolygonCapacity = 0;
    job->fillPolygonCount = 0;
  }
};

// The figures, whether any segment is sloped; false for a path that cannot
// be walked.
void SurveyPath(PATHOBJ* ppo, PathShape* shape) {
  WalkPath(ppo, [&](const CmdSegment* s, bool, bool newFigure) {
    if (newFigure) ++shape->figures;
    if (s != nullptr && Sloped(*s)) shape->anySloped = true;
    return true;
  });
}

bool TransformIsIdentity(XFORMOBJ* pxo) {
  if (pxo == nullptr) return true;
  XFORML m{};
  return XFORMOBJ_iGetXform(pxo, &m) == GX_IDENTITY;
}

void ReleaseCall(RmPdev* pdev) { CmdFreePointBuffer(pdev); }

// The band's rows (from its top, bandBottom inclusive) as a bounds rectangle.
RECTL BandBounds(const RmJobData* job) {
  const PageOutputParams& p = job->page;
  return RECTL{static_cast<LONG>(p.bandLeft), 0, static_cast<LONG>(p.bandRight) + 1,
               static_cast<LONG>(p.bandBottom - p.bandTop) + 1};
}

bool Intersect(RECTL* r, const RECTL& with) {
  r->left = std::max(r->left, with.left);
  r->top = std::max(r->top, with.top);
  r->right = std::min(r->right, with.right);
  r->bottom = std::min(r->bottom, with.bottom);
  return r->left < r->right && r->top < r->bottom;
}

// A one-pixel line from a to b, its last pixel left out, one pixel per
// row (steep) or column (flat); `ink(x, y)` says whether a pixel is drawn.
template <class Ink>
void WalkLine(RmJobData* job, const RECTL& bounds, LONG x0, LONG y0, LONG x1, LONG y1, Ink&& ink) {
  const LONGLONG dx = LONGLONG{x1} - x0;
  const LONGLONG dy = LONGLONG{y1} - y0;
  const LONGLONG steps = std::max(std::llabs(dx), std::llabs(dy));
  for (LONGLONG i = 0; i < steps; ++i) {
    // Rounded half away from zero.
    const LONGLONG nx = 2 * i * dx + (dx >= 0 ? steps : -steps);
    const LONGLONG ny = 2 * i * dy + (dy >= 0 ? steps : -steps);
    const auto x = static_cast<LONG>(x0 + nx / (2 * steps));
    const auto y = static_cast<LONG>(y0 + ny / (2 * steps));
    if (ink()) PathFillSpanClipped(job, bounds, x, y, 1);
  }
}

// The pixels an axis-aligned line of width w covers along its axis, from
// its ends a0 <= a1 (`swapped` when it was drawn the other way): the last
// pixel drawn is left out, also for a line drawn backwards; with vector
// paths the run reaches w / 2 beyond the first end and w - w / 2 beyond the
// second.
struct AxisRun {
  LONGLONG from, to;  // to excluded
};
AxisRun AxisExtent(bool swapped, LONG a0, LONG a1, bool vector, LONG w) {
  if (vector) return AxisRun{LONGLONG{a0} - w / 2, LONGLONG{a1} + (w - w / 2)};
  const LONG back = swapped ? 1 : 0;
  return AxisRun{LONGLONG{a0} + back, LONGLONG{a1} + back};
}

}  // namespace

LONG PathLineWidth(const LINEATTRS* plineattrs) {
  if (plineattrs == nullptr) return 1;
  LONG width = 1;
  if (Geometric(plineattrs)) {
    const float w = plineattrs->elWidth.e;
    width = w >= 1.0F && w < 1.0e6F ? static_cast<LONG>(w) : 1;
  } else {
    width = plineattrs->elWidth.l;
  }
  return std::clamp<LONG>(width, 1, LONG{1} << 20);
}

int PathFillSpanClipped(RmJobData* job, const RECTL& bounds, LONG x, LONG y, LONG length) {
  if (job == nullptr || length <= 0) return 0;
  RECTL b{};
  RectNormalise(&b, bounds.left, bounds.top, bounds.right, bounds.bottom);
  if (y < b.top || y >= b.bottom) return 0;
  const LONGLONG left = std::max<LONGLONG>(x, b.left);
  const LONGLONG right = std::min<LONGLONG>(LONGLONG{x} + length, b.right);
  if (left >= right) return 0;
  CmdFillSpan(job, static_cast<LONG>(left), y,
              static_cast<LONG>(std::max<LONGLONG>(right - left, 1)));
  return 1;
}

int PathAppendSegment(const CmdSegment& segment, RmJobPoint* points, int used, int capacity) {
  if (points == nullptr || used < 0 || capacity < used) return -1;
  const RmJobPoint a{segment.x0, segment.y0};
  const RmJobPoint b{segment.x1, segment.y1};
  auto same = [](RmJobPoint p, RmJobPoint q) { return p.x == q.x && p.y == q.y; };
  bool storeA = true;
  bool storeB = true;
  if (used > 0) {
    storeA = !same(a, points[used - 1]);
    storeB = !same(b, points[0]);
  }
  const int due = (storeA ? 1 : 0) + (storeB ? 1 : 0);
  if (capacity - used < due) return -1;
  if (storeA) points[used++] = a;
  if (storeB) points[used++] = b;
  return used;
}

int PathThinLineEmphasis(RmPdev* pdev, const LINEATTRS* plineattrs) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  PageOutputParams& p = pdev->jobData->page;
  bool halftoned = false;
  if (ComIsPageFileMode(pdev) == 0) {
    halftoned = p.blackHalftone != 0;
  } else if (CmdColourToRed(pdev->jobData, p.drawColour) == 1) {
    halftoned = p.redHalftone != 0 && p.redHalftone != 3;
  } else {
    halftoned = p.blackHalftone != 0;
  }
  if (!halftoned) return 1;
  const LONG mode = ComGetItem356(pdev);
  if (mode == 0 || PathLineWidth(plineattrs) > ComGetItem355(pdev)) return 1;
  if (mode == 1) p.fillGrey = 0;
  if (mode == 2) p.fillGrey /= 2;
  return 1;
}

void PathStrokeSegment(RmPdev* pdev, const CmdSegment& segment, const RECTL& bounds, LONG width) {
  RmJobData* job = pdev->jobData;
  const LONG w = std::max<LONG>(width, 1);
  const LONG c = w / 2;
  const bool vector = ComIsVectorPaths(pdev) != 0;
  CmdSegment s = segment;
  if (s.y0 == s.y1) {
    const bool swapped = CmdNormaliseAxis(&s) == 1;
    const AxisRun run = AxisExtent(swapped, s.x0, s.x1, vector, w);
    const LONGLONG left = std::max<LONGLONG>(run.from, bounds.left);
    const LONGLONG right = std::min<LONGLONG>(run.to, bounds.right);
    if (left >= right) return;
    for (LONG row = 0; row < w; ++row) {
      PathFillSpanClipped(job, bounds, static_cast<LONG>(left), s.y0 - c + row,
                          static_cast<LONG>(right - left));
    }
    return;
  }
  if (s.x0 == s.x1) {
    const bool swapped = CmdNormaliseAxis(&s) == 1;
    const AxisRun run = AxisExtent(swapped, s.y0, s.y1, vector, w);
    const LONGLONG top = std::max<LONGLONG>(run.from, bounds.top);
    const LONGLONG bottom = std::min<LONGLONG>(run.to, bounds.bottom);
    for (LONGLONG y = top; y < bottom; ++y)
      PathFillSpanClipped(job, bounds, s.x0 - c, static_cast<LONG>(y), w);
    return;
  }
  if (w == 1) {
    WalkLine(job, bounds, s.x0, s.y0, s.x1, s.y1, [] { return true; });
    return;
  }
  // A wide sloped line: the polygon between the segment moved w / 2 to
  // either side along its normal, the corners rounded to the nearest pixel,
  // in band rows.
  const double dx = static_cast<double>(LONGLONG{s.x1} - s.x0);
  const double dy = static_cast<double>(LONGLONG{s.y1} - s.y0);
  const double scale = w / 2.0 / std::hypot(dx, dy);
  const double nx = -dy * scale;
  const double ny = dx * scale;
  auto corner = [&](LONG x, LONG y, double side) {
    return RmJobPoint{static_cast<LONG>(std::lround(x + side * nx)),
                      static_cast<LONG>(std::lround(y + side * ny))};
  };
  const RmJobPoint quad[4] = {corner(s.x0, s.y0, -1), corner(s.x1, s.y1, -1), corner(s.x1, s.y1, 1),
                              corner(s.x0, s.y0, 1)};
  CmdFillPolygon(job, quad, 4, bounds, 0);
}

int PathStrokeStyled(RmPdev* pdev, const CmdSegment& segment, const RECTL& bounds, LONG width,
                     const LINEATTRS* plineattrs, PathDashState* dash) {
  if (plineattrs == nullptr || plineattrs->cstyle == 0 || plineattrs->pstyle == nullptr ||
      dash == nullptr)
    return 0;
  RmJobData* job = pdev->jobData;
  const LONG w = std::max<LONG>(width, 1);
  const LONG c = w / 2;
  // One pixel step along the line: whether it is ink, the state moved on.
  auto step = [&](PathDashState* st) {
    if (st->remaining <= 0) st->remaining = StyleElement(pdev, plineattrs, st->index, w);
    const bool ink = st->index % 2 == 0;
    if (--st->remaining <= 0) st->index = (st->index + 1) % plineattrs->cstyle;
    return ink;
  };
  const CmdSegment& s = segment;
  if (s.y0 == s.y1 || s.x0 == s.x1) {
    const bool horizontal = s.y0 == s.y1;
    const LONG length = horizontal ? std::abs(s.x1 - s.x0) : std::abs(s.y1 - s.y0);
    const LONG dir = horizontal ? (s.x1 >= s.x0 ? 1 : -1) : (s.y1 >= s.y0 ? 1 : -1);
    for (LONG i = 0; i < length; ++i) {
      if (!step(dash)) continue;
      if (horizontal) {
        for (LONG row = 0; row < w; ++row)
          PathFillSpanClipped(job, bounds, s.x0 + dir * i, s.y0 - c + row, 1);
      } else {
        PathFillSpanClipped(job, bounds, s.x0 - c, s.y0 + dir * i, w);
      }
    }
    return 1;
  }
  // Sloped: w parallel one-pixel lines, each from the same dash state.
  const PathDashState start = *dash;
  for (LONG k = -c; k <= w - 1 - c; ++k) {
    CmdSegment line = s;
    if (k != 0) CmdLineOffset(&line, k);
    *dash = start;
    WalkLine(job, bounds, line.x0, line.y0, line.x1, line.y1, [&] { return step(dash); });
  }
  return 1;
}

int PathClipSelect(RmPdev* pdev, PATHOBJ* ppo, CLIPOBJ* pco, int kind) {
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  RECTL bounds{fx.xLeft >> 4, fx.yTop >> 4, (fx.xRight + 16) >> 4, (fx.yBottom + 16) >> 4};
  if (kind == kPathFill && pco != nullptr && pco->iDComplexity == DC_RECT) {
    const RECTL& c = pco->rclBounds;
    const bool contains = c.left <= bounds.left && c.top <= bounds.top && c.right >= bounds.right &&
                          c.bottom >= bounds.bottom;
    bool rectangle = false;
    PATHDATA data{};
    PATHOBJ_vEnumStart(ppo);
    const BOOL more = PATHOBJ_bEnum(ppo, &data);
    if (!more && data.count == 4 && data.pptfx != nullptr && (data.flags & PD_CLOSEFIGURE) != 0 &&
        (data.flags & PD_BEZIERS) == 0) {
      const POINTFIX* p = data.pptfx;
      rectangle = p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x;
    }
    if (!contains && rectangle) {
      pdev->clipState = kClipNone;
      return 1;
    }
  }
  return ClipSelect(pdev, pco, nullptr, &bounds);
}

int PathSelectBrushes(RmPdev* pdev, BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                      POINTL* pptlBrushOrg, MIX mix, FLONG flOptions, int kind) {
  (void)pboFill;
  if (kind != kPathStroke && flOptions != FP_ALTERNATEMODE && flOptions != FP_WINDINGMODE) return 0;
  if (kind == kPathFill) return 1;  // the fill brush is selected before the fill
  const ROP4 rop4 = MixToRop4(mix);
  if (PatSelectBrush(pdev, 1, pptlBrushOrg, pboStroke, &rop4) == 0) return 0;
  return PathThinLineEmphasis(pdev, plineattrs);
}

namespace {

struct PathDeleter {
  void operator()(PATHOBJ* p) const { EngDeletePath(p); }
};

// A copy of the path moved by `shift` pixels, null when it cannot be made.
std::unique_ptr<PATHOBJ, PathDeleter> MovedPath(PATHOBJ* ppo, POINTL shift) {
  std::unique_ptr<PATHOBJ, PathDeleter> moved(EngCreatePath());
  if (moved == nullptr) return nullptr;
  const auto by = [](FIX v, LONG pixels) {
    const auto limit = static_cast<LONGLONG>(platform::gdi::kMaxPathPixels) * 16;
    return static_cast<FIX>(
        std::clamp<LONGLONG>(LONGLONG{v} + LONGLONG{pixels} * 16, -limit, limit));
  };
  std::vector<POINTFIX> points;
  PATHOBJ_vEnumStart(ppo);
  BOOL more = TRUE;
  while (more) {
    PATHDATA data{};
    more = PATHOBJ_bEnum(ppo, &data);
    if (data.count == 0 || data.pptfx == nullptr) continue;
    points.assign(data.pptfx, data.pptfx + data.count);
    for (POINTFIX& p : points) p = POINTFIX{by(p.x, shift.x), by(p.y, shift.y)};
    ULONG first = 0;
    if ((data.flags & PD_BEGINSUBPATH) != 0) {
      if (!PATHOBJ_bMoveTo(moved.get(), points[0])) return nullptr;
      first = 1;
    }
    if (first < data.count) {
      const bool done =
          (data.flags & PD_BEZIERS) != 0
              ? PATHOBJ_bPolyBezierTo(moved.get(), points.data() + first, data.count - first)
              : PATHOBJ_bPolyLineTo(moved.get(), points.data() + first, data.count - first);
      if (!done) return nullptr;
    }
    if ((data.flags & PD_CLOSEFIGURE) != 0 && !PATHOBJ_bCloseFigure(moved.get())) return nullptr;
  }
  return moved;
}

int PathDrawAt(RmPdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
               BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg,
               MIX mix, FLONG flOptions, int kind) {
  if ((pdev->ddiState & kDdiJobFailed) != 0 || pdev->jobData == nullptr) return 0;
  if ((pdev->ddiState & kDdiDrawingSkipped) != 0) return 1;
  RmJobData* job = pdev->jobData;
  const bool stroke = kind != kPathFill;
  const bool fill = kind != kPathStroke;
  if (fill && pboFill == nullptr) return 0;
  if (stroke && (pboStroke == nullptr || plineattrs == nullptr)) return 0;
  if (PathClipSelect(pdev, ppo, pco, kind) == 0) return 0;
  const bool vector = ComIsVectorPaths(pdev) != 0;

  // A stroke of the vector-path mode draws its colours in black in TIFF
  // mode: the engine gets a copy of the brush.
  BRUSHOBJ strokeCopy{};
  BRUSHOBJ* strokeBrush = pboStroke;
  if (vector && kind == kPathStroke) {
    job->page.pathState = 1;
    const bool notWhite = pboStroke->iSolidColor != kWhite;
    if ((notWhite || ComGetItem463(pdev) != 0) && ComIsPageFileMode(pdev) == 0 &&
        pboStroke->iSolidColor != 0xFFFFFFFF) {
      strokeCopy = *pboStroke;
      strokeCopy.iSolidColor = 0;
      strokeBrush = &strokeCopy;
    }
  }
  struct PathStateReset {
    RmJobData* job;
    ~PathStateReset() { job->page.pathState = 0; }
  } resetPathState{job};

  if (flOptions == 0 && fill) return 0;
  if (fill && flOptions != FP_ALTERNATEMODE && flOptions != FP_WINDINGMODE) return 0;

  PathShape shape;
  SurveyPath(ppo, &shape);
  // Fills under a complex clip go to the engine, which keeps them to it.
  const bool complexFill = fill && pco != nullptr && pco->iDComplexity == DC_COMPLEX;
  bool engine = complexFill;
  if (vector) {
    engine =
        engine || (kind == kPathFill && ((flOptions & FP_ALTERNATEMODE) != 0 || shape.figures > 1));
    engine = engine || (kind == kPathStrokeAndFill && (MixToRop4(mix) & 0xFFFF) == 0xAAAA);
    engine = engine || (ppo->fl & PO_BEZIERS) != 0;
    const bool geometric = stroke && Geometric(plineattrs);
    engine = engine || (geometric && ppo->cCurves >= 3);
    engine = engine || (geometric && (shape.anySloped || !TransformIsIdentity(pxo)));
  } else if (stroke && Geometric(plineattrs) && PathLineWidth(plineattrs) > 1) {
    // Without vector paths the device does not widen geometric pens itself;
    // one handed here all the same (a stamp copy's frame, which had to be
    // moved as a figure) is widened by the engine, joins and caps as asked.
    engine = true;
  }
  if (engine) {
    // pathState stays set while the engine draws a stroke through the
    // driver's blits.
    BOOL done = FALSE;
    if (kind == kPathStroke) {
      done = EngStrokePath(pso, ppo, pco, pxo, strokeBrush, pptlBrushOrg, plineattrs, mix);
    } else if (kind == kPathFill) {
      done = EngFillPath(pso, ppo, pco, pboFill, pptlBrushOrg, mix, flOptions);
    } else {
      done = EngStrokeAndFillPath(pso, ppo, pco, pxo, strokeBrush, plineattrs, pboFill,
                                  pptlBrushOrg, mix, flOptions);
    }
    ReleaseCall(pdev);
    return done ? 1 : 0;
  }

  const LONG width = stroke ? PathLineWidth(plineattrs) : 1;
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  // The bounds take in the line's width on every side.
  RECTL bounds{(fx.xLeft >> 4) - width, std::max<LONG>(fx.yTop >> 4, 0) - width,
               (fx.xRight >> 4) + width + 1, (fx.yBottom >> 4) + width + 1};
  bounds.top = std::max<LONG>(bounds.top, 0);
  // A rectangle clip (also the one a rectangle fill kept out of the clip
  // selection) cuts the bounds.
  if ((pco != nullptr && pco->iDComplexity == DC_RECT && !Intersect(&bounds, pco->rclBounds)) ||
      !Intersect(&bounds, BandBounds(job))) {
    ReleaseCall(pdev);
    return 1;
  }

  // The path's segments as the band's clip polygon cuts them: a segment
  // wholly outside is left out, one partly outside shortened.
  auto walkClipped = [&](auto&& visit) {
    return WalkPath(ppo, [&](const CmdSegment* s, bool closing, bool newFigure) {
      if (newFigure) return visit(nullptr, false);
      CmdSegment clipped = *s;
      const int c = ClipSegment(pdev, &clipped);
      if (c == 0) return false;
      return c == 2 || visit(&clipped, closing);
    });
  };
  const ROP4 rop4 = MixToRop4(mix);
  // The fill first, in the fill brush, then the outline over it in the
  // pen's, drawn segment by segment as a second walk finds them: nothing of
  // the path is held but the fill polygon.
  FillPolygon polygon;
  if (fill) {
    if (!polygon.allocate(job, ULONGLONG{ppo->cCurves} * 3 + 3)) {
      ReleaseCall(pdev);
      return 0;
    }
    LONG figureStart = 0;
    const bool walked = walkClipped([&](const CmdSegment* s, bool closing) {
      if (s == nullptr) {
        if (job->fillPolygonCount > figureStart)
          shape.figureSizes.push_back(job->fillPolygonCount - figureStart);
        figureStart = job->fillPolygonCount;
        return true;
      }
      if (closing) return true;
      const int used =
          PathAppendSegment(*s, job->fillPolygon + figureStart, job->fillPolygonCount - figureStart,
                            job->fillPolygonCapacity - figureStart);
      if (used < 0) return false;
      job->fillPolygonCount = figureStart + used;
      return true;
    });
    if (job->fillPolygonCount > figureStart)
      shape.figureSizes.push_back(job->fillPolygonCount - figureStart);
    if (!walked) {
      ReleaseCall(pdev);
      return 0;
    }
    if (!shape.figureSizes.empty()) {
      job->page.pathState = 0;
      if (PatSelectBrush(pdev, 2, pptlBrushOrg, pboFill, &rop4) == 0) {
        ReleaseCall(pdev);
        return 0;
      }
      CmdFillFigures(job, job->fillPolygon, shape.figureSizes.data(),
                     static_cast<LONG>(shape.figureSizes.size()),
                     flOptions == FP_WINDINGMODE ? TRUE : FALSE, bounds, 0);
    }
  }
  if (stroke) {
    if (PathSelectBrushes(pdev, strokeBrush, plineattrs, pboFill, pptlBrushOrg, mix, flOptions,
                          kind) == 0) {
      ReleaseCall(pdev);
      return 0;
    }
    if (job->page.pathState != 0 && ComIsPageFileMode(pdev) != 0) {
      // A vector-path stroke in a colour of the black plane is solid.
      const ULONG own = pboStroke->iSolidColor & kWhite;
      if (CmdColourToRed(job, PatPackDevice(own)) != 1 &&
          (own != kWhite || ComGetItem463(pdev) != 0))
        job->page.fillGrey = 0;
    }
    job->page.pathState = 0;
    const bool styled = plineattrs->cstyle != 0 && plineattrs->pstyle != nullptr;
    PathDashState dash{0, 0};
    const bool walked = walkClipped([&](const CmdSegment* s, bool) {
      if (s == nullptr) return true;
      if (styled) {
        PathStrokeStyled(pdev, *s, bounds, width, plineattrs, &dash);
      } else {
        PathStrokeSegment(pdev, *s, bounds, width);
      }
      return true;
    });
    if (!walked) {
      ReleaseCall(pdev);
      return 0;
    }
  }
  ReleaseCall(pdev);
  return 1;
}

// A path drawn once for the whole N-up sheet (a frame of a header/footer
// line tiled over it): drawn where it was sent, within the page, in a band
// of its own around it (the engine widening it there as anywhere), and its
// ink kept where the stamp position puts it on the sheet. The page's clip
// is the page's, not the sheet's: it is not applied.
int PathKeepForSheet(RmPdev* pdev, SURFOBJ* pso, PATHOBJ* ppo, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                     LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions, int kind) {
  const PageOutputParams& b = pdev->jobData->page;
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  // Room for the pen on every side.
  const LONGLONG margin = LONGLONG{kind != kPathFill ? PathLineWidth(plineattrs) : 1} + 2;
  const auto left = static_cast<LONG>(std::max<LONGLONG>((fx.xLeft >> 4) - margin, 0));
  const auto top = static_cast<LONG>(std::max<LONGLONG>((fx.yTop >> 4) - margin, 0));
  const auto right = static_cast<LONG>(
      std::clamp<LONGLONG>((fx.xRight >> 4) + margin + 1, 0, LONGLONG{b.pageWidth}));
  const auto bottom = static_cast<LONG>(
      std::clamp<LONGLONG>((fx.yBottom >> 4) + margin + 1, 0, LONGLONG{b.pageHeight}));
  if (right <= left || bottom <= top) return 1;
  const auto moved = MovedPath(ppo, POINTL{-left, -top});
  if (moved == nullptr) return 0;
  SheetStampBand band(pdev->jobData, right - left, bottom - top);
  if (!band.ready() || PathDrawAt(pdev, pso, moved.get(), nullptr, pxo, pboStroke, plineattrs,
                                  pboFill, pptlBrushOrg, mix, flOptions, kind) == 0)
    return 0;
  const POINTL shift = TxtStampShift(pdev);
  return band.keep(LONGLONG{left} + shift.x, LONGLONG{top} + shift.y) ? 1 : 0;
}

}  // namespace

int PathDraw(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
             LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mix,
             FLONG flOptions, int kind) {
  RmPdev* pdev = PdevOf(pso);
  if (pdev == nullptr || ppo == nullptr) return 0;
  // What is drawn once for a whole N-up sheet is kept for it on the page's
  // first band and left out of every band.
  const int route = SheetStampRouteOf(pdev);
  if (route == kSheetStampSkip) return 1;
  if (route == kSheetStampKeep)
    return PathKeepForSheet(pdev, pso, ppo, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mix,
                            flOptions, kind);
  // What a stamp or header/footer draws after its position was sent (a
  // frame, text too large for glyph bitmaps) lands where its text does.
  const POINTL shift = TxtStampShift(pdev);
  if (shift.x != 0 || shift.y != 0) {
    const auto moved = MovedPath(ppo, shift);
    if (moved == nullptr) return 0;
    return PathDrawAt(pdev, pso, moved.get(), pco, pxo, pboStroke, plineattrs, pboFill,
                      pptlBrushOrg, mix, flOptions, kind);
  }
  return PathDrawAt(pdev, pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mix,
                    flOptions, kind);
}

BOOL DrvStrokePathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  if (pso == nullptr || ppo == nullptr || plineattrs == nullptr ||
      (Geometric(plineattrs) && pxo == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (mix == 0x0B0B) return TRUE;
  return PathDraw(pso, ppo, pco, pxo, pbo, plineattrs, nullptr, pptlBrushOrg, mix, 0,
                  kPathStroke) != 0
             ? TRUE
             : FALSE;
}

BOOL DrvFillPathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                     MIX mix, FLONG flOptions) {
  if (pso == nullptr || ppo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PathDraw(pso, ppo, pco, nullptr, nullptr, nullptr, pbo, pptlBrushOrg, mix, flOptions,
                  kPathFill) != 0
             ? TRUE
             : FALSE;
}

BOOL DrvStrokeAndFillPathImpl(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                              BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                              POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions) {
  if (pso == nullptr || ppo == nullptr || plineattrs == nullptr ||
      (Geometric(plineattrs) && pxo == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return PathDraw(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                  flOptions, kPathStrokeAndFill) != 0
             ? TRUE
             : FALSE;
}
