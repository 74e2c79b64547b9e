#include "driver/render/CmdPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "driver/render/Cmd.h"

namespace {

// More vertices than any path of a page holds; keeps every size in range.
constexpr LONGLONG kMaxPolygonPoints = LONGLONG{1} << 24;
// How far the scan segments of a fill reach beyond the outline's box.
constexpr LONG kScanMargin = 30;

using Wide = __int128;

int Sign(Wide v) { return (v > 0) - (v < 0); }

bool Before(const RmJobPoint& a, const RmJobPoint& b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}
bool Same(const RmJobPoint& a, const RmJobPoint& b) { return a.x == b.x && a.y == b.y; }

// A point where the scan segment meets the outline.
struct Hit {
  RmJobPoint at;
  bool crossing;    // else a touch
  int weight;       // how many meeting points of edges it stands for
  int step;         // change of the winding number past a crossing
  bool outsideEnd;  // an end of the scan segment outside the outline's box
};

// A stretch of the scan segment from a to b (a before b), inside the outline
// or on it; a = b for a vertex met alone.
struct ScanRun {
  RmJobPoint a, b;
  bool boundary;
};

// Figures closed on themselves, with one fill rule across all of them.
class Outline {
 public:
  Outline(const RmJobPoint* points, const LONG* sizes, LONG figures, bool winding)
      : points_(points), sizes_(sizes), figures_(figures), winding_(winding) {
    LONGLONG total = 0;
    for (LONG f = 0; f < figures; ++f) total += sizes[f];
    total_ = total;
    box_ = {points[0].x, points[0].y, points[0].x, points[0].y};
    rectilinear_ = true;
    forEachEdge([&](const RmJobPoint& a, const RmJobPoint& b) {
      box_.left = std::min(box_.left, a.x);
      box_.right = std::max(box_.right, a.x);
      box_.top = std::min(box_.top, a.y);
      box_.bottom = std::max(box_.bottom, a.y);
      rectilinear_ = rectilinear_ && (a.x == b.x || a.y == b.y);
    });
  }

  const RmJobPoint* points() const { return points_; }
  const LONG* sizes() const { return sizes_; }
  LONG figures() const { return figures_; }
  LONGLONG total() const { return total_; }
  const RECTL& box() const { return box_; }
  // Every edge horizontal or vertical: then every vertex on a scan line is
  // a touch, and crossings come from edges alone.
  bool rectilinear() const { return rectilinear_; }
  bool inside(LONGLONG w) const { return winding_ ? w != 0 : (w % 2) != 0; }

  // Every edge a -> b, each figure closed from its last point to its first.
  template <typename F>
  void forEachEdge(F&& f) const {
    LONGLONG first = 0;
    for (LONG k = 0; k < figures_; ++k) {
      const LONGLONG n = sizes_[k];
      for (LONGLONG i = 0; i < n; ++i) f(points_[first + i], points_[first + (i + 1) % n]);
      first += n;
    }
  }

  // The winding number of the point (x2 / 2, y2 / 2), exact at half
  // pixels; `boundary` when the point lies on an edge or a vertex.
  LONGLONG classify(LONGLONG x2, LONGLONG y2, bool* boundary) const {
    *boundary = false;
    if (x2 < 2 * LONGLONG{box_.left} || x2 > 2 * LONGLONG{box_.right} ||
        y2 < 2 * LONGLONG{box_.top} || y2 > 2 * LONGLONG{box_.bottom}) {
      return 0;
    }
    LONGLONG w = 0;
    bool on = false;
    forEachEdge([&](const RmJobPoint& a, const RmJobPoint& b) {
      if (on) return;
      const LONGLONG ax = 2 * LONGLONG{a.x}, ay = 2 * LONGLONG{a.y};
      const LONGLONG bx = 2 * LONGLONG{b.x}, by = 2 * LONGLONG{b.y};
      const Wide cross = Wide{bx - ax} * (y2 - ay) - Wide{by - ay} * (x2 - ax);
      if (cross == 0 && x2 >= std::min(ax, bx) && x2 <= std::max(ax, bx) &&
          y2 >= std::min(ay, by) && y2 <= std::max(ay, by)) {
        on = true;
        return;
      }
      // A ray towards larger x counts the edges that pass it, by direction.
      if (ay <= y2) {
        if (by > y2 && cross > 0) ++w;
      } else if (by <= y2 && cross < 0) {
        --w;
      }
    });
    *boundary = on;
    return on ? 0 : w;
  }

 private:
  const RmJobPoint* points_;
  const LONG* sizes_;
  LONG figures_;
  bool winding_;
  LONGLONG total_ = 0;
  RECTL box_{};
  bool rectilinear_ = true;
};

// A run of pixels [begin, end) of one scan line.
struct Span {
  LONGLONG begin, end;
};

// The work arrays of a scan over an outline of n points: the side of each
// point, the hits and runs of a scan segment, the pixel spans of a scan
// line, and the outline with x and y exchanged for a scan by columns.
struct ScanArrays {
  Span* spans;
  Hit* hits;
  ScanRun* runs;
  RmJobPoint* swapped;
  signed char* sides;
};

constexpr size_t Align8(size_t v) { return (v + 7) & ~size_t{7}; }

// Their sizes in one block, each rounded to 8 bytes so that the next one
// stays aligned (the spans, 8-byte values, come first).
struct ScanSizes {
  size_t spans, hits, runs, swapped, sides;
  explicit constexpr ScanSizes(size_t n)
      : spans(Align8((4 * n + 4) * sizeof(Span))),
        hits(Align8((2 * n + 2) * sizeof(Hit))),
        runs(Align8((4 * n + 4) * sizeof(ScanRun))),
        swapped(Align8(n * sizeof(RmJobPoint))),
        sides(Align8(n)) {}
  constexpr size_t total() const { return spans + hits + runs + swapped + sides; }
  ScanArrays carve(BYTE* block) const {
    ScanArrays a{};
    a.spans = reinterpret_cast<Span*>(block);
    a.hits = reinterpret_cast<Hit*>(block + spans);
    a.runs = reinterpret_cast<ScanRun*>(block + spans + hits);
    a.swapped = reinterpret_cast<RmJobPoint*>(block + spans + hits + runs);
    a.sides = reinterpret_cast<signed char*>(block + spans + hits + runs + swapped);
    return a;
  }
};

// Outlines of up to this many points (rectangles, triangles, the small
// paths of a page) are scanned in work arrays on the stack.
constexpr size_t kSmallOutline = 32;
// The largest work block a job keeps from one fill to the next; an outline
// needing more gets a block of its own for the one fill, so that the memory
// a job holds between drawings stays small.
constexpr size_t kMaxKeptScanBytes = size_t{4} << 20;

// Where the work arrays of one scan live: on the stack for a small outline,
// else in the job's kept block (grown when a larger outline comes), or
// without a job or beyond the kept size in a block of this scan. False when
// no memory.
class ScanStorage {
 public:
  bool get(RmJobData* job, size_t n, ScanArrays* arrays) {
    const ScanSizes sizes(n);
    BYTE* block = nullptr;
    if (n <= kSmallOutline) {
      block = small_;
    } else if (job != nullptr && sizes.total() <= kMaxKeptScanBytes) {
      if (job->scanWork == nullptr || job->scanWorkBytes < sizes.total()) {
        std::free(job->scanWork);
        job->scanWork = static_cast<BYTE*>(std::malloc(sizes.total()));
        job->scanWorkBytes = job->scanWork != nullptr ? sizes.total() : 0;
      }
      block = job->scanWork;
    } else {
      heap_.reset(new (std::nothrow) BYTE[sizes.total()]);
      block = heap_.get();
    }
    if (block == nullptr) return false;
    *arrays = sizes.carve(block);
    return true;
  }

 private:
  alignas(8) BYTE small_[ScanSizes(kSmallOutline).total()];
  std::unique_ptr<BYTE[]> heap_;
};

// Finds the runs of scan segments against an outline, in the work arrays of
// all the segments of a fill.
class Scanner {
 public:
  Scanner(const Outline& outline, const ScanArrays& arrays)
      : outline_(outline), sides_(arrays.sides), hits_(arrays.hits), runs_(arrays.runs) {}

  // The runs of the scan segment s0 -> s1 (s0 before s1 in x, then y), in
  // order along it; answers their count.
  LONGLONG scan(RmJobPoint s0, RmJobPoint s1) {
    const LONGLONG dx = LONGLONG{s1.x} - s0.x, dy = LONGLONG{s1.y} - s0.y;
    const bool flat = dy == 0;
    auto side = [&](const RmJobPoint& p) {
      if (flat) return (p.y > s0.y) - (p.y < s0.y);
      return Sign(Wide{dx} * (LONGLONG{p.y} - s0.y) - Wide{dy} * (LONGLONG{p.x} - s0.x));
    };
    auto within = [&](const RmJobPoint& p) {
      return p.x >= std::min(s0.x, s1.x) && p.x <= std::max(s0.x, s1.x) &&
             p.y >= std::min(s0.y, s1.y) && p.y <= std::max(s0.y, s1.y);
    };
    auto step = [&](const RmJobPoint& from, const RmJobPoint& to) {
      return -Sign(Wide{dx} * (LONGLONG{to.y} - from.y) - Wide{dy} * (LONGLONG{to.x} - from.x));
    };
    const CmdSegment scanSegment{s0.x, s0.y, s1.x, s1.y};
    LONGLONG nh = 0;
    const RmJobPoint* p = outline_.points();
    for (LONGLONG i = 0; i < outline_.total(); ++i)
      sides_[i] = static_cast<signed char>(side(p[i]));
    LONGLONG first = 0;
    for (LONG k = 0; k < outline_.figures(); ++k) {
      const LONGLONG n = outline_.sizes()[k];
      for (LONGLONG i = 0; i < n; ++i) {
        const LONGLONG iv = first + i;
        const LONGLONG ip = i == 0 ? first + n - 1 : iv - 1;
        const LONGLONG in = i + 1 == n ? first : iv + 1;
        const RmJobPoint& v = p[iv];
        const int sv = sides_[iv], sn = sides_[in];
        if (sv == 0 && within(v)) {
          const int sp = sides_[ip];
          // A vertex on the scan segment: the outline passes through it
          // (a crossing) or turns back or runs along the segment (a touch).
          // Each edge that leaves the scan line from it is one meeting point.
          const int weight = (sp != 0) + (sn != 0);
          const bool atEnd = Same(v, s0) || Same(v, s1);
          if (!outline_.rectilinear() && !atEnd && sp * sn < 0) {
            hits_[nh++] = Hit{v, true, 2, step(p[ip], p[in]), false};
          } else if (weight > 0) {
            hits_[nh++] = Hit{v, false, weight, 0, false};
          }
        }
        if (sv * sn < 0) {
          // The edge's inside meets the scan line: within the segment a
          // crossing, at an end of the segment a touch.
          const RmJobPoint& w = p[in];
          const CmdSegment edge{v.x, v.y, w.x, w.y};
          const int e0 = Sign(Wide{LONGLONG{w.x} - v.x} * (LONGLONG{s0.y} - v.y) -
                              Wide{LONGLONG{w.y} - v.y} * (LONGLONG{s0.x} - v.x));
          const int e1 = Sign(Wide{LONGLONG{w.x} - v.x} * (LONGLONG{s1.y} - v.y) -
                              Wide{LONGLONG{w.y} - v.y} * (LONGLONG{s1.x} - v.x));
          if (e0 * e1 < 0) {
            RmJobPoint at{};
            if (CmdSegmentIntersection(&scanSegment, &edge, &at) != kCmdMeetNone) {
              hits_[nh++] = Hit{at, true, 1, step(v, w), false};
            }
          } else if (e0 == 0 || e1 == 0) {
            hits_[nh++] = Hit{e0 == 0 ? s0 : s1, false, 1, 0, false};
          }
        }
      }
      first += n;
    }
    const RECTL& box = outline_.box();
    auto outside = [&](const RmJobPoint& e) {
      return e.x < box.left || e.x > box.right || e.y < box.top || e.y > box.bottom;
    };
    hits_[nh++] = Hit{s0, false, 1, 0, outside(s0)};
    hits_[nh++] = Hit{s1, false, 1, 0, outside(s1)};
    std::sort(hits_, hits_ + nh, [](const Hit& a, const Hit& b) { return Before(a.at, b.at); });
    return walk(nh);
  }

  const ScanRun& run(LONGLONG i) const { return runs_[i]; }

 private:
  // Walks the groups of hits at one place, deciding each stretch between
  // neighbouring groups.
  LONGLONG walk(LONGLONG nh) {
    LONGLONG nr = 0;
    bool known = false;
    LONGLONG w = 0;
    for (LONGLONG i = 0; i < nh;) {
      LONGLONG j = i;
      int weight = 0;
      while (j < nh && Same(hits_[j].at, hits_[i].at)) weight += hits_[j++].weight;
      const RmJobPoint a = hits_[i].at;
      const bool lone = j - i == 1;
      if (weight >= 2) runs_[nr++] = ScanRun{a, a, true};
      if (j == nh) break;
      const RmJobPoint b = hits_[j].at;
      if (lone && hits_[i].crossing && known) {
        w += hits_[i].step;
      } else if (lone && hits_[i].outsideEnd) {
        known = true;
        w = 0;
      } else {
        bool boundary = false;
        w = outline_.classify(LONGLONG{a.x} + b.x, LONGLONG{a.y} + b.y, &boundary);
        known = !boundary;
        if (boundary) runs_[nr++] = ScanRun{a, b, true};
      }
      if (known && outline_.inside(w)) runs_[nr++] = ScanRun{a, b, false};
      i = j;
    }
    return nr;
  }

  const Outline& outline_;
  signed char* sides_;
  Hit* hits_;
  ScanRun* runs_;
};

// Sorts the spans and joins those that overlap or meet, so that no pixel is
// drawn twice (an XOR fill would clear it again); answers the count left.
LONGLONG MergeSpans(Span* spans, LONGLONG n) {
  std::sort(spans, spans + n, [](const Span& a, const Span& b) { return a.begin < b.begin; });
  LONGLONG merged = 0;
  for (LONGLONG i = 0; i < n; ++i) {
    if (merged > 0 && spans[i].begin <= spans[merged - 1].end) {
      spans[merged - 1].end = std::max(spans[merged - 1].end, spans[i].end);
    } else {
      spans[merged++] = spans[i];
    }
  }
  return merged;
}

LONG ToLong(LONGLONG v) { return static_cast<LONG>(std::clamp<LONGLONG>(v, INT32_MIN, INT32_MAX)); }

bool InRange(const RmJobPoint& p) {
  return p.x >= -kCmdMaxPolygonCoordinate && p.x <= kCmdMaxPolygonCoordinate &&
         p.y >= -kCmdMaxPolygonCoordinate && p.y <= kCmdMaxPolygonCoordinate;
}

// Figures that can be scanned: sizes not negative, at least one figure of 3
// points, every point in range; their point count in `total`.
bool FiguresUsable(const RmJobPoint* points, const LONG* sizes, LONG figures, LONGLONG* total) {
  if (points == nullptr || sizes == nullptr || figures <= 0) return false;
  LONGLONG n = 0;
  bool anyArea = false;
  for (LONG f = 0; f < figures; ++f) {
    if (sizes[f] < 0) return false;
    n += sizes[f];
    if (n > kMaxPolygonPoints) return false;
    anyArea = anyArea || sizes[f] >= 3;
  }
  if (!anyArea) return false;
  for (LONGLONG i = 0; i < n; ++i) {
    if (!InRange(points[i])) return false;
  }
  *total = n;
  return true;
}

// The pixel spans of one scan line: its runs, a lone vertex only when the
// line has no inside run, each at least one pixel wide.
LONGLONG LineSpans(const Scanner& scanner, LONGLONG runs, Span* spans) {
  bool anyInside = false;
  for (LONGLONG i = 0; i < runs; ++i) anyInside = anyInside || !scanner.run(i).boundary;
  LONGLONG n = 0;
  for (LONGLONG i = 0; i < runs; ++i) {
    const ScanRun& r = scanner.run(i);
    const LONGLONG begin = r.a.x, end = r.b.x;
    if (begin == end && r.boundary && anyInside) continue;
    spans[n++] = Span{begin, std::max(end, begin + 1)};
  }
  return n;
}

}  // namespace

int CmdFillPolygon(RmJobData* job, const RmJobPoint* points, LONG count, RECTL clip, LONG cap) {
  if (points == nullptr || count < 3) return 0;
  const LONG sizes[] = {count};
  return CmdFillFigures(job, points, sizes, 1, FALSE, clip, cap);
}

int CmdFillFigures(RmJobData* job, const RmJobPoint* points, const LONG* figureSizes,
                   LONG figureCount, BOOL winding, RECTL clip, LONG cap) {
  LONGLONG total = 0;
  if (job == nullptr || !FiguresUsable(points, figureSizes, figureCount, &total)) return 0;
  RECTL box{points[0].x, points[0].y, points[0].x, points[0].y};
  for (LONGLONG i = 1; i < total; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.right = std::max(box.right, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  // Columns are scanned as the rows of the outline with x and y exchanged.
  const bool byColumns = LONGLONG{box.right} - box.left > LONGLONG{box.bottom} - box.top;
  const auto n = static_cast<size_t>(total);
  ScanStorage storage;
  ScanArrays arrays{};
  if (!storage.get(job, n, &arrays)) return 0;
  if (byColumns) {
    for (size_t i = 0; i < n; ++i) arrays.swapped[i] = RmJobPoint{points[i].y, points[i].x};
  }
  const Outline outline(byColumns ? arrays.swapped : points, figureSizes, figureCount,
                        winding != FALSE);
  Scanner scanner(outline, arrays);
  Span* spans = arrays.spans;
  const RECTL& b = outline.box();  // in scan coordinates
  if (b.left < 0 && b.right < 0) return 1;
  // Scan lines run across `from` .. `to` (exclusive); the span ends are
  // held against `low` .. `high` (exclusive).
  const LONGLONG low = byColumns ? clip.top : clip.left;
  const LONGLONG high = byColumns ? clip.bottom : clip.right;
  const LONGLONG from = std::max<LONGLONG>(byColumns ? clip.left : clip.top, b.top);
  const LONGLONG to =
      std::min<LONGLONG>(byColumns ? clip.right : clip.bottom, LONGLONG{b.bottom} + 1);
  if (byColumns && cap != 0) {
    const double height = static_cast<double>(LONGLONG{box.bottom} - box.top);
    const double width = static_cast<double>(LONGLONG{box.right} - box.left);
    cap = std::max<LONG>(ToLong(static_cast<LONGLONG>((height / width + 1) * cap + 0.9)) - 1, 1);
  }
  for (LONGLONG line = from; line < to; ++line) {
    const RmJobPoint s0{b.left - kScanMargin, static_cast<LONG>(line)};
    const RmJobPoint s1{b.right + kScanMargin, static_cast<LONG>(line)};
    LONGLONG count = LineSpans(scanner, scanner.scan(s0, s1), spans);
    if (!byColumns) {
      // A row run that sticks out of the clip is not drawn at all.
      LONGLONG kept = 0;
      for (LONGLONG i = 0; i < count; ++i) {
        if (spans[i].begin >= low && spans[i].end <= high) spans[kept++] = spans[i];
      }
      count = MergeSpans(spans, kept);
      for (LONGLONG i = 0; i < count; ++i) {
        CmdFillSpan(job, ToLong(spans[i].begin), ToLong(line),
                    ToLong(spans[i].end - spans[i].begin));
      }
      continue;
    }
    // A column run is cut to the clip, and to the cap.
    for (LONGLONG i = 0; i < count; ++i) {
      spans[i].begin = std::max(spans[i].begin, low);
      spans[i].end = std::min(spans[i].end, high);
      if (cap != 0) spans[i].end = std::min(spans[i].end, spans[i].begin + cap);
      if (spans[i].end < spans[i].begin) spans[i].end = spans[i].begin;
    }
    count = MergeSpans(spans, count);
    for (LONGLONG i = 0; i < count; ++i) {
      for (LONGLONG y = spans[i].begin; y < spans[i].end; ++y) {
        CmdFillSpan(job, ToLong(line), ToLong(y), 1);
      }
    }
  }
  return 1;
}

int CmdClipSegmentToPolygon(CmdSegment* segment, const RmJobPoint* points, LONG count) {
  if (count < 3) return 0;
  const LONG sizes[] = {count};
  return CmdClipSegmentToFigures(segment, points, sizes, 1);
}

int CmdClipSegmentToFigures(CmdSegment* segment, const RmJobPoint* points, const LONG* figureSizes,
                            LONG figureCount) {
  LONGLONG count = 0;
  if (segment == nullptr || !FiguresUsable(points, figureSizes, figureCount, &count)) return 0;
  RmJobPoint a{segment->x0, segment->y0}, b{segment->x1, segment->y1};
  if (!InRange(a) || !InRange(b)) return 0;
  const Outline outline(points, figureSizes, figureCount, false);
  if (Same(a, b)) {
    bool boundary = false;
    const LONGLONG w = outline.classify(2 * LONGLONG{a.x}, 2 * LONGLONG{a.y}, &boundary);
    return boundary || outline.inside(w) ? 1 : 2;
  }
  // The scan runs in ascending order; the answer keeps the segment's own
  // direction, so that a clipped path still runs the way it was drawn.
  const bool reversed = Before(b, a);
  if (reversed) std::swap(a, b);
  ScanStorage storage;
  ScanArrays arrays{};
  if (!storage.get(nullptr, static_cast<size_t>(count), &arrays)) return 0;
  Scanner scanner(outline, arrays);
  const LONGLONG runs = scanner.scan(a, b);
  // The first inside stretch, else the first stretch along the outline; a
  // lone vertex only when the segment meets nothing longer, so that a
  // segment running along the outline keeps its length.
  LONGLONG chosen = -1;
  for (int pass = 0; pass < 3 && chosen < 0; ++pass) {
    for (LONGLONG i = 0; i < runs && chosen < 0; ++i) {
      const ScanRun& r = scanner.run(i);
      const bool fits = pass == 0   ? !r.boundary
                        : pass == 1 ? r.boundary && !Same(r.a, r.b)
                                    : r.boundary;
      if (fits) chosen = i;
    }
  }
  if (chosen < 0) return 2;
  RmJobPoint from = scanner.run(chosen).a, to = scanner.run(chosen).b;
  if (reversed) std::swap(from, to);
  *segment = CmdSegment{from.x, from.y, to.x, to.y};
  return 1;
}

int CmdFillSpanInFigures(RmJobData* job, LONG x, LONG row, LONG width, const RmJobPoint* points,
                         const LONG* figureSizes, LONG figureCount) {
  LONGLONG total = 0;
  if (job == nullptr || !FiguresUsable(points, figureSizes, figureCount, &total)) return 0;
  if (width <= 0) return 1;
  const Outline outline(points, figureSizes, figureCount, false);
  const RECTL& b = outline.box();
  if (row < b.top || row > b.bottom) return 1;
  ScanStorage storage;
  ScanArrays arrays{};
  if (!storage.get(job, static_cast<size_t>(total), &arrays)) return 0;
  Scanner scanner(outline, arrays);
  Span* spans = arrays.spans;
  const RmJobPoint s0{b.left - kScanMargin, row};
  const RmJobPoint s1{b.right + kScanMargin, row};
  const LONGLONG count = MergeSpans(spans, LineSpans(scanner, scanner.scan(s0, s1), spans));
  const LONGLONG left = x, right = LONGLONG{x} + width;
  for (LONGLONG i = 0; i < count; ++i) {
    const LONGLONG begin = std::max(spans[i].begin, left);
    const LONGLONG end = std::min(spans[i].end, right);
    if (end > begin) CmdFillSpan(job, ToLong(begin), row, ToLong(end - begin));
  }
  return 1;
}

void CmdFreeScanWork(RmJobData* job) {
  if (job == nullptr) return;
  std::free(job->scanWork);
  job->scanWork = nullptr;
  job->scanWorkBytes = 0;
}
