/*
 * Turns paths into regions in three stages: curves become points, points become rows of pixel
 * spans, and rows become bands. flatten_path feeds a FigureSink, scan_figures sweeps the edges
 * downwards and gives its rows to a RowSink, and that sink either gathers one region or hands it
 * on in pieces. Regions are then cut to a clip by walking two band lists in step. The walks depend
 * on order, spans left to right and bands top to bottom, and do not check it. Failures come back
 * as false; a path with too many points also leaves its reason in per-thread state.
 */
#include "platform/gdi/eng_region.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_path.h"

namespace platform::gdi {
namespace {

// Coordinates are held well inside LONG when turned into pixels.
constexpr double kCoordinateLimit = 1 << 30;

// Clamping comes before the cast because converting a double outside LONG's range is undefined.
// The limit of 2^30 also leaves figure_bounds room to add or subtract one.
LONG to_long(double v) {
  return static_cast<LONG>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// The refusal of the thread's last path refused, until taken.
thread_local const char* t_refusal = nullptr;
// The words of a refusal made up for the path, which t_refusal points to.
thread_local std::string t_refusal_text;

// Adds a span to a row's sorted spans, joining it to the last when they
// touch.
void push_span(std::vector<Span>* row, LONG left, LONG right) {
  if (left >= right) return;
  // Only the last span is compared, so spans must arrive by rising left edge. {2, 5} then {5, 9}
  // becomes {2, 9}, and the max keeps a span nested in the last one from shortening it.
  if (!row->empty() && left <= row->back().right) {
    row->back().right = std::max(row->back().right, right);
  } else {
    row->push_back(Span{left, right});
  }
}

// The index ranges of the bands of a region: [first, last) with one top.
std::vector<std::pair<std::size_t, std::size_t>> band_ranges(const std::vector<RECTL>& r) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < r.size();) {
    // Rectangles with tops 0, 0 and 5 give the ranges (0, 2) and (2, 3). The rectangle at i
    // matches itself, so j moves on at least once and the outer loop ends.
    std::size_t j = i;
    while (j < r.size() && r[j].top == r[i].top && r[j].bottom == r[i].bottom) ++j;
    out.emplace_back(i, j);
    i = j;
  }
  return out;
}

class Flattener {
 public:
  Flattener(const RECTL& window, FigureSink* out)
      : left_(window.left - 2.0),
        top_(window.top - 2.0),
        right_(window.right + 2.0),
        bottom_(window.bottom + 2.0),
        out_(out) {}

  // One Flattener serves a whole path, so the count runs on across its figures. A figure's first
  // point goes straight to begin_figure and is not counted.
  bool point(PointD p) {
    if (++count_ > kMaxFigurePoints) {
      refuse_path("its curves flatten to more than 16777216 points");
      return false;
    }
    out_->add(p);
    return true;
  }

  // The cubic from the current point through c1, c2 to p3.
  bool curve(PointD p0, PointD p1, PointD p2, PointD p3, int depth) {
    double min_x = std::min({p0.x, p1.x, p2.x, p3.x}), max_x = std::max({p0.x, p1.x, p2.x, p3.x});
    double min_y = std::min({p0.y, p1.y, p2.y, p3.y}), max_y = std::max({p0.y, p1.y, p2.y, p3.y});
    if (max_x < left_ || min_x > right_ || max_y < top_ || min_y > bottom_) {
      // Outside the window the chord crosses every row as often, and on the
      // same side, as the curve inside whose hull it lies.
      return point(p3);
    }
    // A cubic is within 3/4 of its largest second difference of its chord;
    // n equal steps divide that by n squared.
    double d1 = std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y);
    double d2 = std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y);
    // Solving 3/4 * d / n^2 = 1/4 for n gives sqrt(3 * d). With d = 12 that is 6 steps, and 9 / 36
    // leaves a quarter pixel.
    double steps = std::ceil(std::sqrt(3.0 * std::max(d1, d2)));
    // Halving a cubic quarters its second differences and so halves the steps: 100 steps become
    // about 50, then 25. The depth bound ends the recursion; past it the step count is capped at
    // 1024 instead.
    if (steps > 32 && depth < 40) {
      // Halve, so that the halves outside the window become chords.
      PointD a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2}, b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
      PointD c{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
      PointD ab{(a.x + b.x) / 2, (a.y + b.y) / 2}, bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
      // The point on the curve at t = 1/2. Both halves use it, so they meet without a gap.
      PointD m{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
      // The first half must run first, since the sink takes points in path order; a refusal there
      // skips the second half.
      return curve(p0, a, ab, m, depth + 1) && curve(m, bc, c, p3, depth + 1);
    }
    // A straight, evenly spaced cubic has d = 0 and so 0 steps; the max turns that into one chord.
    // The min comes before the cast so that a huge step count fits an int.
    int n = std::max(1, static_cast<int>(std::min(steps, 1024.0)));
    // Starts at 1 because the sink already has p0, and stops before n so that p3 is passed on
    // exactly, not as a rounded sum of weights.
    for (int i = 1; i < n; ++i) {
      double t = double(i) / n, u = 1 - t;
      double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      if (!point(PointD{w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x,
                        w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y})) {
        return false;
      }
    }
    return point(p3);
  }

 private:
  double left_, top_, right_, bottom_;
  FigureSink* out_;
  std::uint64_t count_ = 0;
};

PointD from_fix(const POINTFIX& p) { return PointD{p.x / 16.0, p.y / 16.0}; }

}  // namespace

void Figures::begin_figure(PointD p) {
  // The figure starts as an empty range at the end of the shared points; add then extends it to
  // take in p. The index range stays valid when the vector of points reallocates.
  figures.push_back(Figure{points.size(), points.size(), false});
  add(p);
}

void Figures::add(PointD p) {
  points.push_back(p);
  // Extends the newest figure, so a begin_figure must have come before.
  figures.back().end = points.size();
}

void Figures::end_figure(bool closed) {
  if (!figures.empty()) figures.back().closed = closed;
}

const char* take_path_refusal() { return std::exchange(t_refusal, nullptr); }

// Keeps the pointer, not the words: the text must outlive the refusal, as a string literal does.
void refuse_path(const char* why) { t_refusal = why; }

void refuse_path(std::string why) {
  t_refusal_text = std::move(why);
  // Points into the thread's own string, so this has to follow the move. A pointer taken earlier
  // from made-up words ends with the next such refusal.
  t_refusal = t_refusal_text.c_str();
}

BandBuilder::BandBuilder(std::vector<RECTL>* out, std::uint64_t most) : out_(out), most_(most) {
  out_->clear();
}

bool BandBuilder::row(LONG y, const std::vector<Span>& spans) {
  if (spans.empty()) {
    // Forgetting the last row is enough to end its band; the rectangles already written stay as
    // they are.
    last_.clear();
    return true;
  }
  // The second test catches rows the scan left out: equal spans at rows 3 and 5 stay two bands. At
  // rows 3 and 4, spans {2, 6} grow {2, 3, 6, 4} into {2, 3, 6, 5}.
  if (spans == last_ && last_bottom_ == y) {
    for (std::size_t k = last_first_; k < out_->size(); ++k) (*out_)[k].bottom = y + 1;
  } else {
    // Checked before anything is added, so a refused row leaves only whole rows in the output. A
    // row that lengthens a band costs no rectangles and is not held to the limit.
    if (out_->size() + spans.size() > most_) return false;
    last_first_ = out_->size();
    for (const Span& s : spans) out_->push_back(RECTL{s.left, y, s.right, y + 1});
    last_ = spans;
  }
  last_bottom_ = y + 1;
  return true;
}

// The builder writes into piece_, which is declared first and so exists when the builder clears
// it. take is held by reference and must outlive this object.
BandPieces::BandPieces(const TakeBands& take)
    : take_(take), builder_(&piece_, kMaxClipRectangles) {}

bool BandPieces::row(LONG y, const std::vector<Span>& spans) {
  // A row that would lengthen the piece's last band joins it; another
  // starts a new piece once this one is full.
  if (piece_.size() + spans.size() > kPieceRectangles && !finish()) return false;
  return builder_.row(y, spans);
}

bool BandPieces::finish() {
  // Nothing gathered means no call to take, so an empty fill succeeds without the callee hearing
  // of it.
  if (piece_.empty()) return true;
  if (!take_(piece_)) return false;
  piece_.clear();
  // Without this, a next row equal to the last would take the lengthening branch, find no
  // rectangles in the emptied piece and be lost.
  builder_.restart();
  return true;
}

bool flatten_path(PATHOBJ* path, const RECTL& window, FigureSink* out) {
  EngPath* p = EngPath::from(path);
  if (p == nullptr) return false;
  Flattener flat(window, out);
  p->enum_start();
  PATHDATA pd{};
  bool more = true;
  PointD current{0, 0};
  // Kept outside the loop with `current`, because a subpath may run over several batches; one
  // without PD_BEGINSUBPATH carries on from the last point.
  bool open = false;
  while (more) {
    more = p->enumerate(&pd);
    // Goes back to the loop test, so an empty last batch still ends the loop by its own `more`.
    if (pd.count == 0 || pd.pptfx == nullptr) continue;
    ULONG i = 0;
    if ((pd.flags & PD_BEGINSUBPATH) != 0) {
      if (open) out->end_figure(false);
      current = from_fix(pd.pptfx[0]);
      out->begin_figure(current);
      open = true;
      i = 1;
    }
    // Points before any subpath has begun have no figure to join.
    if (!open) return false;
    if ((pd.flags & PD_BEZIERS) != 0) {
      // Each curve takes two control points and an end point, starting at `current`. In a first
      // batch of 7 points, point 0 begins the figure and the curves use points 1 to 3 and 4 to 6.
      for (; i + 2 < pd.count; i += 3) {
        PointD c1 = from_fix(pd.pptfx[i]), c2 = from_fix(pd.pptfx[i + 1]);
        PointD end = from_fix(pd.pptfx[i + 2]);
        if (!flat.curve(current, c1, c2, end, 0)) return false;
        current = end;
      }
    } else {
      for (; i < pd.count; ++i) {
        current = from_fix(pd.pptfx[i]);
        if (!flat.point(current)) return false;
      }
    }
    if ((pd.flags & PD_ENDSUBPATH) != 0) {
      out->end_figure((pd.flags & PD_CLOSEFIGURE) != 0);
      open = false;
    }
  }
  // Keeps the promise that each figure is ended, even when the last batch lacks PD_ENDSUBPATH.
  if (open) out->end_figure(false);
  return true;
}

bool flatten_to_lines(PATHOBJ* path, const RECTL& window, EngPath* out) {
  Figures figures;
  // flatten_path lets an allocation failure in the sink's vectors through, so it is turned into
  // false here.
  try {
    if (!flatten_path(path, window, &figures)) return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Back to sixteenths of a pixel. Points taken over from the path return to their exact values;
  // points computed on a curve move by at most 1/32 pixel on each axis.
  auto fix = [](PointD p) {
    return POINTFIX{FIX(std::lround(p.x * 16)), FIX(std::lround(p.y * 16))};
  };
  for (const Figures::Figure& f : figures.figures) {
    if (f.begin == f.end || !out->move_to(fix(figures.points[f.begin]))) return false;
    for (std::size_t i = f.begin + 1; i < f.end; ++i) {
      POINTFIX p = fix(figures.points[i]);
      if (!out->lines_to(&p, 1)) return false;
    }
    // Closing is done by the call, not by a repeated first point, so an open figure stays open.
    // After any failure `out` may hold part of the path.
    if (f.closed && !out->close_figure()) return false;
  }
  return true;
}

RECTL figure_bounds(const Figures& figures) {
  if (figures.points.empty()) return RECTL{0, 0, 0, 0};
  double l = figures.points[0].x, t = figures.points[0].y, r = l, b = t;
  for (const PointD& p : figures.points) {
    l = std::min(l, p.x);
    t = std::min(t, p.y);
    r = std::max(r, p.x);
    b = std::max(b, p.y);
  }
  // Adds a pixel on each side of the rounded extent: x from 2.25 to 7.5 gives left 1 and right 9.
  return RECTL{to_long(std::floor(l)) - 1, to_long(std::floor(t)) - 1, to_long(std::ceil(r)) + 1,
               to_long(std::ceil(b)) + 1};
}

bool scan_figures(const Figures& figures, FillRule rule, const RECTL& window,
                  std::vector<RECTL>* bands) {
  // Creating the builder empties `bands`, so an empty window or figures without edges leave an
  // empty region and return true.
  BandBuilder builder(bands, kMaxClipRectangles);
  return scan_figures(figures, rule, window, &builder);
}

bool scan_figures(const Figures& figures, FillRule rule, const RECTL& window, RowSink* sink) {
  try {
    if (empty_rect(window)) return true;
    struct Edge {
      double x_top, y_top, slope;
      LONG first, last;  // rows whose centres the edge crosses
      int dir;
    };
    std::vector<Edge> edges;
    for (const Figures::Figure& f : figures.figures) {
      for (std::size_t i = f.begin; i < f.end; ++i) {
        PointD a = figures.points[i];
        // The last point joins the first whatever `closed` says. An open figure would otherwise
        // leave rows with unpaired crossings.
        PointD b = figures.points[i + 1 < f.end ? i + 1 : f.begin];
        // A level edge separates no rows, and its slope would divide by zero.
        if (a.y == b.y) continue;
        // Edges are stored pointing down; dir keeps the drawn direction, 1 for down and -1 for up,
        // which the winding rule adds up.
        int dir = 1;
        if (a.y > b.y) {
          std::swap(a, b);
          dir = -1;
        }
        if (std::min(a.x, b.x) > window.right + 1.0) continue;  // only closes spans
        // A row belongs to the edge when a.y <= y + 0.5 < b.y. From 2 to 20.25 that is rows 2 to
        // 19. Two edges meeting at 10.5 end at row 9 and start at row 10, so the shared corner
        // counts once.
        double first = std::ceil(std::clamp(a.y - 0.5, -kCoordinateLimit, kCoordinateLimit));
        double last = std::ceil(std::clamp(b.y - 0.5, -kCoordinateLimit, kCoordinateLimit)) - 1;
        // Only the row range is cut; the edge keeps its true top point, so its crossings do not
        // shift with the window.
        first = std::max(first, double(window.top));
        last = std::min(last, double(window.bottom) - 1);
        if (first > last) continue;
        edges.push_back(Edge{a.x, a.y, (b.x - a.x) / (b.y - a.y), LONG(first), LONG(last), dir});
      }
    }
    // Sorted by first row so that `next` can move through the edges once as y goes down.
    std::sort(edges.begin(), edges.end(),
              [](const Edge& a, const Edge& b) { return a.first < b.first; });
    std::vector<std::size_t> active;
    std::vector<std::pair<double, int>> crossings;
    std::vector<Span> row;
    std::size_t next = 0;
    // Starts at the first edge's row. With no edges it starts at the bottom, and the sink gets no
    // rows.
    LONG y = edges.empty() ? window.bottom : std::max(window.top, edges.front().first);
    for (; y < window.bottom; ++y) {
      active.erase(std::remove_if(active.begin(), active.end(),
                                  [&](std::size_t k) { return edges[k].last < y; }),
                   active.end());
      while (next < edges.size() && edges[next].first <= y) active.push_back(next++);
      if (active.empty() && next >= edges.size()) break;
      crossings.clear();
      double yc = y + 0.5;
      for (std::size_t k : active) {
        const Edge& e = edges[k];
        // Computed afresh from the edge's top in each row, so rounding errors do not build up and
        // a cut-off start needs no special step.
        crossings.emplace_back(e.x_top + (yc - e.y_top) * e.slope, e.dir);
      }
      // Sorted again for each row, since edges may cross each other between rows.
      std::sort(crossings.begin(), crossings.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      row.clear();
      int winding = 0;
      for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
        // For crossings 2, 15, 30, 50 with directions -1, -1, 1, 1 the sums are -1, -2, -1, so
        // winding fills 2 to 50. The alternate counts 1, 2, 3 leave out 15 to 30.
        winding += rule == FillRule::kWinding ? crossings[k].second : 1;
        bool inside = rule == FillRule::kWinding ? winding != 0 : (winding & 1) != 0;
        if (!inside) continue;
        // The first pixel whose centre is at or right of the crossing. Crossings at 2.5 and 7.25
        // give [2, 7): centre 2.5 is in, 7.5 is out.
        double left =
            std::ceil(std::clamp(crossings[k].first - 0.5, -kCoordinateLimit, kCoordinateLimit));
        double right = std::ceil(
            std::clamp(crossings[k + 1].first - 0.5, -kCoordinateLimit, kCoordinateLimit));
        left = std::max(left, double(window.left));
        right = std::min(right, double(window.right));
        push_span(&row, LONG(left), LONG(right));
      }
      if (rule == FillRule::kAlternate ? (crossings.size() & 1) != 0 : false) {
        // An odd count means edges beyond the right edge were left out: the
        // last crossing opens a span that runs out of the window.
        double left = std::ceil(crossings.back().first - 0.5);
        push_span(&row, LONG(std::max(left, double(window.left))), window.right);
      }
      if (rule == FillRule::kWinding && !crossings.empty()) {
        int total = 0;
        // Directions across a row of closed figures sum to zero, so a remainder means edges right
        // of the window were left out. A square from 2 to 100 in a window ending at 60 leaves one
        // crossing and fills from 2 to 60.
        for (const auto& c : crossings) total += c.second;
        if (total != 0) {
          double left = std::ceil(crossings.back().first - 0.5);
          push_span(&row, LONG(std::max(left, double(window.left))), window.right);
        }
      }
      // Rows between figures are passed on empty, which ends the band above them.
      if (!sink->row(y, row)) return false;
    }
    // Exceptions thrown by the sink, such as from a piece's callee, also end as false below.
    return true;
  } catch (...) {
    return false;
  }
}

std::vector<RECTL> intersect_bands(const std::vector<RECTL>& a, const std::vector<RECTL>& b) {
  std::vector<RECTL> out;
  auto ra = band_ranges(a), rb = band_ranges(b);
  std::size_t i = 0, j = 0;
  while (i < ra.size() && j < rb.size()) {
    const RECTL& ba = a[ra[i].first];
    const RECTL& bb = b[rb[j].first];
    LONG top = std::max(ba.top, bb.top), bottom = std::min(ba.bottom, bb.bottom);
    // Bands that share rows are paired; the inner walk then does the same with their rectangles
    // from left to right.
    if (top < bottom) {
      std::size_t p = ra[i].first, q = rb[j].first;
      while (p < ra[i].second && q < rb[j].second) {
        LONG left = std::max(a[p].left, b[q].left), right = std::min(a[p].right, b[q].right);
        if (left < right) out.push_back(RECTL{left, top, right, bottom});
        if (a[p].right < b[q].right) {
          ++p;
        } else {
          ++q;
        }
      }
    }
    // The band that ends first cannot meet anything further down in the other list. On a tie b
    // moves on, and a follows in a later pass.
    if (ba.bottom < bb.bottom) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

bool bands_of_spans(std::vector<RowSpan> spans, std::vector<RECTL>* bands) {
  try {
    // push_span needs each row's spans by rising left edge, and the builder needs the rows going
    // down. Spans (4, 8, 12) and (4, 2, 9) become {2, 12} in row 4.
    std::sort(spans.begin(), spans.end(), [](const RowSpan& a, const RowSpan& b) {
      return a.y != b.y ? a.y < b.y : a.left < b.left;
    });
    BandBuilder builder(bands, kMaxClipRectangles);
    std::vector<Span> row;
    for (std::size_t i = 0; i < spans.size();) {
      LONG y = spans[i].y;
      row.clear();
      for (; i < spans.size() && spans[i].y == y; ++i)
        push_span(&row, spans[i].left, spans[i].right);
      if (!builder.row(y, row)) return false;
    }
    return true;
  } catch (...) {
    return false;
  }
}

bool clip_bands(CLIPOBJ* clip, SIZEL size, std::vector<RECTL>* bands) {
  RECTL surface{0, 0, size.cx, size.cy};
  bands->clear();
  if (clip == nullptr || clip->iDComplexity == DC_TRIVIAL) {
    if (!empty_rect(surface)) bands->push_back(surface);
    return true;
  }
  if (clip->iDComplexity == DC_RECT) {
    // A rectangular clip is read from its bounds alone, so it need not be one the engine made.
    RECTL r = intersect_rect(clip->rclBounds, surface);
    if (!empty_rect(r)) bands->push_back(r);
    return true;
  }
  EngClip* c = EngClip::from(clip);
  if (c == nullptr) return false;
  *bands = intersect_bands(c->rectangles(), {surface});
  return true;
}

RECTL bounds_of(const std::vector<RECTL>& bands) {
  if (bands.empty()) return RECTL{0, 0, 0, 0};
  RECTL b = bands.front();
  for (const RECTL& r : bands) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

RECTL intersect_rect(const RECTL& a, const RECTL& b) {
  // Rectangles that do not meet give a reversed result, such as left 20 and right 10, so callers
  // test it with empty_rect.
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}

std::vector<RECTL> merge_runs_down(const std::vector<RECTL>& bands) {
  std::vector<RECTL> done;
  // `open` holds the runs of the band above that may still grow, `next` those of the current band.
  // Both stay sorted by left, which lets k move through `open` just once per band.
  std::vector<RECTL> open, next;
  for (auto [first, last] : band_ranges(bands)) {
    next.clear();
    std::size_t k = 0;
    for (std::size_t i = first; i < last; ++i) {
      const RECTL& r = bands[i];
      while (k < open.size() && open[k].left < r.left) done.push_back(open[k++]);
      // Bottom must equal top, so a run does not grow across a gap between bands. An open run with
      // the same left but another right is passed by here and moved to `done` later.
      if (k < open.size() && open[k].left == r.left && open[k].right == r.right &&
          open[k].bottom == r.top) {
        RECTL longer = open[k++];
        longer.bottom = r.bottom;
        next.push_back(longer);
      } else {
        next.push_back(r);
      }
    }
    while (k < open.size()) done.push_back(open[k++]);
    std::swap(open, next);
  }
  done.insert(done.end(), open.begin(), open.end());
  // Runs enter `done` in the order they end, so they are sorted again by where they start.
  std::sort(done.begin(), done.end(), [](const RECTL& a, const RECTL& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  return done;
}

namespace {

// The figures of a fill within `window` (cut to the path's bounds first,
// before anything is allocated) scanned into `sink`.
bool scan_fill(PATHOBJ* path, FLONG options, const RECTL& window, RowSink* sink) {
  EngPath* p = EngPath::from(path);
  if (p == nullptr) return false;
  RECTFX fx = p->bounds();
  // The shift rounds down, also for negative values. Bounds of 2.5 to 6.25 pixels are 40 and 100
  // in sixteenths and give left 1 and right 8, a margin beyond each edge.
  RECTL around{(fx.xLeft >> 4) - 1, (fx.yTop >> 4) - 1, (fx.xRight >> 4) + 2,
               (fx.yBottom >> 4) + 2};
  RECTL cut = intersect_rect(window, around);
  // A path clear of the window is a success with no rows.
  if (empty_rect(cut)) return true;
  Figures figures;
  if (!flatten_path(path, cut, &figures)) return false;
  FillRule rule = (options & FP_WINDINGMODE) != 0 ? FillRule::kWinding : FillRule::kAlternate;
  return scan_figures(figures, rule, cut, sink);
}

}  // namespace

bool fill_path_region(PATHOBJ* path, FLONG options, const std::vector<RECTL>& clip,
                      const RECTL& window, std::vector<RECTL>* bands) {
  try {
    // Emptied before `clip` is read, so the two must not be the same vector.
    bands->clear();
    // An empty clip needs no scan, but a path the engine did not make still gives false.
    if (clip.empty()) return EngPath::from(path) != nullptr;
    std::vector<RECTL> shape;
    BandBuilder builder(&shape, kMaxClipRectangles);
    // The rectangle limit applies to the shape within the window, before the clip cuts it down.
    if (!scan_fill(path, options, window, &builder)) return false;
    *bands = intersect_bands(shape, clip);
    return true;
  } catch (...) {
    return false;
  }
}

bool fill_path_pieces(PATHOBJ* path, FLONG options, const RECTL& window, const TakeBands& take) {
  try {
    BandPieces pieces(take);
    // finish runs only after a full scan. On false, earlier pieces may already have been taken.
    return scan_fill(path, options, window, &pieces) && pieces.finish();
  } catch (...) {
    return false;
  }
}

std::vector<RECTL> clip_piece(const std::vector<RECTL>& piece, const std::vector<RECTL>& clip) {
  if (piece.empty() || clip.empty()) return {};
  if (clip.size() == 1) return intersect_bands(piece, clip);
  // Only the clip's bands in the piece's rows: bands lie top to bottom.
  const LONG top = piece.front().top, bottom = piece.back().bottom;
  // Bottoms and tops do not fall along a band list, so both ends can be found by binary search.
  // For a piece in rows 12 to 18, clip bands 0 to 10 and 20 to 40 drop out and 10 to 20 stays.
  auto first = std::partition_point(clip.begin(), clip.end(),
                                    [&](const RECTL& r) { return r.bottom <= top; });
  auto last =
      std::partition_point(first, clip.end(), [&](const RECTL& r) { return r.top < bottom; });
  // Rectangles of one band share top and bottom, so the copied range holds whole bands, as
  // intersect_bands needs.
  return intersect_bands(piece, std::vector<RECTL>(first, last));
}

}  // namespace platform::gdi
