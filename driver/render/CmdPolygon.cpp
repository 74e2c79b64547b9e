#include "driver/render/CmdPolygon.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "driver/render/Cmd.h"

namespace {

// More vertices than any path of a page holds; keeps every size in range.
constexpr LONGLONG kMaxPolygonPoints = LONGLONG{1} << 24;

// An outline edge in scan coordinates: u along the scan line, v across.
struct Edge {
  LONGLONG u0, v0, u1, v1;
};

struct Crossing {
  LONGLONG u;
  int direction;  // +1 when the edge runs towards larger v
};

// A run of pixels [begin, end) on one scan line.
struct Run {
  LONGLONG begin, end;
};

// The scan line v meets the edge at u: single precision along the edge
// ordered by u, rounded half away from zero from a non-negative start,
// truncated from a negative one.
LONGLONG CrossingAt(const Edge& e, LONGLONG v) {
  const bool forward = e.u0 <= e.u1;
  const LONGLONG au = forward ? e.u0 : e.u1;
  const LONGLONG av = forward ? e.v0 : e.v1;
  const LONGLONG bu = forward ? e.u1 : e.u0;
  const LONGLONG bv = forward ? e.v1 : e.v0;
  const float u = static_cast<float>(au) + static_cast<float>(v - av) *
                                               static_cast<float>(bu - au) /
                                               static_cast<float>(bv - av);
  return static_cast<LONGLONG>(au >= 0 ? std::round(u) : std::trunc(u));
}

class Scanner {
 public:
  Scanner(const Edge* edges, LONGLONG edgeCount, bool winding, Crossing* crossings, Run* runs)
      : edges_(edges),
        edgeCount_(edgeCount),
        winding_(winding),
        crossings_(crossings),
        runs_(runs) {}

  // The disjoint runs of scan line v (inside runs and the outline on it),
  // sorted; answers their count.
  LONGLONG scan(LONGLONG v) {
    LONGLONG nc = 0;
    LONGLONG nr = 0;
    for (LONGLONG i = 0; i < edgeCount_; ++i) {
      const Edge& e = edges_[i];
      if (e.v0 == e.v1) {
        // An edge along the scan line is outline: its pixels are filled.
        if (e.v0 == v) runs_[nr++] = Run{std::min(e.u0, e.u1), std::max(e.u0, e.u1)};
        continue;
      }
      const LONGLONG lo = std::min(e.v0, e.v1);
      const LONGLONG hi = std::max(e.v0, e.v1);
      if (v < lo || v >= hi) continue;
      crossings_[nc++] = Crossing{CrossingAt(e, v), e.v1 > e.v0 ? 1 : -1};
    }
    std::sort(crossings_, crossings_ + nc,
              [](const Crossing& a, const Crossing& b) { return a.u < b.u; });
    int count = 0;
    LONGLONG start = 0;
    for (LONGLONG i = 0; i < nc; ++i) {
      const bool before = inside(count);
      count += winding_ ? crossings_[i].direction : 1;
      const bool after = inside(count);
      if (!before && after) start = crossings_[i].u;
      if (before && !after) runs_[nr++] = Run{start, crossings_[i].u};
    }
    // A run of length 0 (an apex on the scan line) still fills its pixel;
    // then overlapping runs merge so no pixel is drawn twice (an XOR fill
    // would clear it again).
    for (LONGLONG i = 0; i < nr; ++i) runs_[i].end = std::max(runs_[i].end, runs_[i].begin + 1);
    std::sort(runs_, runs_ + nr, [](const Run& a, const Run& b) { return a.begin < b.begin; });
    LONGLONG merged = 0;
    for (LONGLONG i = 0; i < nr; ++i) {
      if (merged > 0 && runs_[i].begin <= runs_[merged - 1].end) {
        runs_[merged - 1].end = std::max(runs_[merged - 1].end, runs_[i].end);
      } else {
        runs_[merged++] = runs_[i];
      }
    }
    return merged;
  }

  const Run& run(LONGLONG i) const { return runs_[i]; }

 private:
  bool inside(int count) const { return winding_ ? count != 0 : (count & 1) != 0; }

  const Edge* edges_;
  LONGLONG edgeCount_;
  bool winding_;
  Crossing* crossings_;
  Run* runs_;
};

LONG ToLong(LONGLONG v) { return static_cast<LONG>(std::clamp<LONGLONG>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

int CmdFillPolygon(RmJobData* job, const RmJobPoint* points, LONG count, RECTL clip, LONG cap) {
  if (points == nullptr || count < 3) return 0;
  const LONG sizes[] = {count};
  return CmdFillFigures(job, points, sizes, 1, FALSE, clip, cap);
}

int CmdFillFigures(RmJobData* job, const RmJobPoint* points, const LONG* figureSizes,
                   LONG figureCount, BOOL winding, RECTL clip, LONG cap) {
  if (job == nullptr || points == nullptr || figureSizes == nullptr || figureCount <= 0) return 0;
  LONGLONG total = 0;
  bool anyArea = false;
  for (LONG f = 0; f < figureCount; ++f) {
    if (figureSizes[f] < 0) return 0;
    total += figureSizes[f];
    if (total > kMaxPolygonPoints) return 0;
    anyArea = anyArea || figureSizes[f] >= 3;
  }
  if (!anyArea) return 0;
  LONGLONG minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  for (LONGLONG i = 0; i < total; ++i) {
    minX = std::min<LONGLONG>(minX, points[i].x);
    maxX = std::max<LONGLONG>(maxX, points[i].x);
    minY = std::min<LONGLONG>(minY, points[i].y);
    maxY = std::max<LONGLONG>(maxY, points[i].y);
  }
  const bool byColumns = maxX - minX > maxY - minY;
  std::unique_ptr<Edge[]> edges(new (std::nothrow) Edge[static_cast<size_t>(total)]);
  std::unique_ptr<Crossing[]> crossings(new (std::nothrow) Crossing[static_cast<size_t>(total)]);
  std::unique_ptr<Run[]> runs(new (std::nothrow) Run[static_cast<size_t>(total + 1)]);
  if (!edges || !crossings || !runs) return 0;
  // Every figure closes on itself: its last point joins its own first.
  LONGLONG edgeCount = 0;
  LONGLONG first = 0;
  for (LONG f = 0; f < figureCount; ++f) {
    const LONGLONG n = figureSizes[f];
    for (LONGLONG i = 0; i < n; ++i) {
      const RmJobPoint& a = points[first + i];
      const RmJobPoint& b = points[first + (i + 1) % n];
      edges[edgeCount++] = byColumns ? Edge{a.y, a.x, b.y, b.x} : Edge{a.x, a.y, b.x, b.y};
    }
    first += n;
  }
  Scanner scanner(edges.get(), edgeCount, winding != FALSE, crossings.get(), runs.get());
  if (!byColumns) {
    if (minX < 0 && maxX < 0) return 1;
    const LONGLONG from = std::max<LONGLONG>(clip.top, minY);
    const LONGLONG to = std::min<LONGLONG>(clip.bottom, maxY + 1);
    for (LONGLONG y = from; y < to; ++y) {
      const LONGLONG n = scanner.scan(y);
      for (LONGLONG i = 0; i < n; ++i) {
        const Run& r = scanner.run(i);
        // A run that sticks out of the clip is not drawn.
        if (r.begin < clip.left || r.end > clip.right) continue;
        CmdFillSpan(job, ToLong(r.begin), ToLong(y), ToLong(r.end - r.begin));
      }
    }
    return 1;
  }
  if (minY < 0 && maxY < 0) return 1;
  if (cap != 0) {
    const double height = static_cast<double>(maxY - minY);
    const double width = static_cast<double>(maxX - minX);
    cap = std::max<LONG>(ToLong(static_cast<LONGLONG>((height / width + 1) * cap + 0.9)) - 1, 1);
  }
  const LONGLONG from = std::max<LONGLONG>(clip.left, minX);
  const LONGLONG to = std::min<LONGLONG>(clip.right, maxX + 1);
  for (LONGLONG x = from; x < to; ++x) {
    const LONGLONG n = scanner.scan(x);
    for (LONGLONG i = 0; i < n; ++i) {
      const Run& r = scanner.run(i);
      // Column runs are cut to the clip, and to the cap.
      LONGLONG begin = std::max<LONGLONG>(r.begin, clip.top);
      LONGLONG end = std::min<LONGLONG>(r.end, clip.bottom);
      if (cap != 0) end = std::min<LONGLONG>(end, begin + cap);
      for (LONGLONG y = begin; y < end; ++y) CmdFillSpan(job, ToLong(x), ToLong(y), 1);
    }
  }
  return 1;
}
