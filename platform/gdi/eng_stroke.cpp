#include "platform/gdi/eng_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>

#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_coverage.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_xform.h"

namespace platform::gdi {
namespace {

// The widest pen drawn, in device pixels.
constexpr double kMaxPenPixels = 1 << 24;
// The most dashes a stroke draws when they are finer than the device's
// pixels: beyond it the pattern cannot be seen, only waited for.
constexpr double kMaxFineDashes = double(std::uint64_t{1} << 20);

// ---- Cosmetic lines ---------------------------------------------------------

// Where a cosmetic line is in its style: positions are in style sub-units
// (a pixel advances by a style step, an element lasts value x denominator).
class CosmeticStyle {
 public:
  CosmeticStyle(const LINEATTRS* la, StyleSteps steps) : steps_(steps) {
    if (la == nullptr) return;
    if ((la->fl & LA_ALTERNATE) != 0) {
      lengths_ = {1, 1};
      steps_ = StyleSteps{1, 1, 1};
    } else if ((la->fl & LA_STYLED) != 0 || (la->cstyle != 0 && la->pstyle != nullptr)) {
      for (ULONG i = 0; i < la->cstyle && la->pstyle != nullptr; ++i) {
        lengths_.push_back(std::max<std::int64_t>(0, la->pstyle[i].l) *
                           std::max<LONG>(1, steps_.den));
      }
      if (lengths_.size() % 2 != 0) {
        std::size_t n = lengths_.size();
        for (std::size_t i = 0; i < n; ++i) lengths_.push_back(lengths_[i]);
      }
    }
    for (std::int64_t l : lengths_) total_ += l;
    if (total_ <= 0) {
      lengths_.clear();
      return;
    }
    start_gap_ = (la->fl & LA_STARTGAP) != 0;
    // The state: element index in the high word, position in the low word.
    ULONG state = static_cast<ULONG>(la->elStyleState.l);
    std::size_t index = (state >> 16) % lengths_.size();
    for (std::size_t i = 0; i < index; ++i) position_ += lengths_[i];
    position_ = (position_ + (state & 0xFFFF)) % total_;
  }

  bool solid() const { return lengths_.empty(); }
  std::int64_t step(bool x_major) const { return std::max<LONG>(1, x_major ? steps_.x : steps_.y); }

  // Whether the pixel `k` steps further along is lit.
  bool lit(std::int64_t k, bool x_major) const {
    if (solid()) return true;
    std::int64_t p = (position_ + k * step(x_major)) % total_;
    std::size_t e = 0;
    while (p >= lengths_[e]) p -= lengths_[e++];
    return ((e % 2) == 0) != start_gap_;
  }
  void advance(std::int64_t pixels, bool x_major) {
    if (!solid()) position_ = (position_ + pixels % total_ * step(x_major)) % total_;
  }
  LONG state() const {
    if (solid()) return 0;
    std::int64_t p = position_;
    std::size_t e = 0;
    while (p >= lengths_[e]) p -= lengths_[e++];
    return static_cast<LONG>((static_cast<ULONG>(e) << 16) | static_cast<ULONG>(p & 0xFFFF));
  }

 private:
  StyleSteps steps_;
  std::vector<std::int64_t> lengths_;
  std::int64_t total_ = 0;
  std::int64_t position_ = 0;
  bool start_gap_ = false;
};

LONG round_half_up(double v) {
  return static_cast<LONG>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5));
}

// Lit pixels gathered into runs of a row, handed to `Out::run(y, left,
// right)` as each run ends.
template <typename Out>
class Runs {
 public:
  explicit Runs(Out* out) : out_(out) {}
  ~Runs() { flush(); }
  void pixel(LONG y, LONG x) {
    if (open_ && y == y_ && x == right_) {
      ++right_;
    } else if (open_ && y == y_ && x + 1 == left_) {
      --left_;
    } else {
      flush();
      open_ = true;
      y_ = y;
      left_ = x;
      right_ = x + 1;
    }
  }
  void flush() {
    if (open_) out_->run(y_, left_, right_);
    open_ = false;
  }

 private:
  Out* out_;
  bool open_ = false;
  LONG y_ = 0, left_ = 0, right_ = 0;
};

// The pixels of one segment, its last pixel left out; the style advances by
// every pixel, lit or not, inside the window or not.
template <typename Out>
void cosmetic_segment(PointD a, PointD b, const RECTL& window, CosmeticStyle* style,
                      Runs<Out>* out) {
  double dx = b.x - a.x, dy = b.y - a.y;
  bool x_major = std::fabs(dx) >= std::fabs(dy);
  LONG from = round_half_up(x_major ? a.x : a.y), to = round_half_up(x_major ? b.x : b.y);
  std::int64_t n = std::abs(std::int64_t(to) - from);
  if (n == 0) return;
  int dir = to > from ? 1 : -1;
  double slope = x_major ? dy / dx : dx / dy;
  // Only the steps whose major coordinate falls inside the window.
  LONG lo = x_major ? window.left : window.top, hi = (x_major ? window.right : window.bottom) - 1;
  std::int64_t k0, k1;
  if (dir > 0) {
    k0 = std::max<std::int64_t>(0, std::int64_t(lo) - from);
    k1 = std::min<std::int64_t>(n - 1, std::int64_t(hi) - from);
  } else {
    k0 = std::max<std::int64_t>(0, std::int64_t(from) - hi);
    k1 = std::min<std::int64_t>(n - 1, std::int64_t(from) - lo);
  }
  for (std::int64_t k = k0; k <= k1; ++k) {
    LONG major = static_cast<LONG>(from + dir * k);
    double minor_at = (x_major ? a.y : a.x) + (major - (x_major ? a.x : a.y)) * slope;
    LONG minor = round_half_up(minor_at);
    LONG x = x_major ? major : minor, y = x_major ? minor : major;
    if (y < window.top || y >= window.bottom || x < window.left || x >= window.right) continue;
    if (!style->lit(k, x_major)) continue;
    out->pixel(y, x);
  }
  style->advance(n, x_major);
}

// One-pixel lines along the figures handed to it, lit into `out`.
template <typename Out>
class CosmeticWalker final : public FigureSink {
 public:
  CosmeticWalker(const RECTL& window, CosmeticStyle* style, Out* out)
      : window_(window), style_(style), runs_(out) {}

  void begin_figure(PointD p) override {
    first_ = last_ = p;
    points_ = 1;
  }
  void add(PointD p) override {
    cosmetic_segment(last_, p, window_, style_, &runs_);
    last_ = p;
    ++points_;
  }
  void end_figure(bool closed) override {
    if (closed && points_ > 1) cosmetic_segment(last_, first_, window_, style_, &runs_);
    points_ = 0;
  }
  void flush() { runs_.flush(); }

 private:
  RECTL window_;
  CosmeticStyle* style_;
  Runs<Out> runs_;
  PointD first_{0, 0}, last_{0, 0};
  std::size_t points_ = 0;
};

// Runs of a row into a coverage.
struct CoverageRuns {
  Coverage* coverage;
  void run(LONG y, LONG left, LONG right) { coverage->light(y, left, right); }
};

// Runs of a row as row spans.
struct SpanRuns {
  std::vector<RowSpan>* spans;
  void run(LONG y, LONG left, LONG right) { spans->push_back(RowSpan{y, left, right}); }
};

// ---- Geometric pens ---------------------------------------------------------

struct Linear {
  double m11, m12, m21, m22;
  PointD map(PointD p) const { return PointD{p.x * m11 + p.y * m21, p.x * m12 + p.y * m22}; }
  // No vector grows by more than this.
  double scale() const { return std::sqrt(m11 * m11 + m12 * m12 + m21 * m21 + m22 * m22); }
};

PointD operator+(PointD a, PointD b) { return PointD{a.x + b.x, a.y + b.y}; }
PointD operator-(PointD a, PointD b) { return PointD{a.x - b.x, a.y - b.y}; }
PointD operator*(double s, PointD a) { return PointD{s * a.x, s * a.y}; }
double dot(PointD a, PointD b) { return a.x * b.x + a.y * b.y; }
double cross(PointD a, PointD b) { return a.x * b.y - a.y * b.x; }
PointD perp(PointD d) { return PointD{-d.y, d.x}; }

// Convex pieces in device pixels lit straight into a coverage, which unites
// them: a convex piece crosses each row's centre line in one span, so that
// its rows cost as many steps as its edges cross rows, however many pieces
// overlap. A pixel is lit when its centre lies inside the piece, as a fill
// by the winding rule lights it.
class PieceFill {
 public:
  PieceFill(const RECTL& window, Coverage* coverage) : window_(window), coverage_(coverage) {}

  // A convex piece, its points in either turn.
  void add(const std::vector<PointD>& p) {
    double min_y = p[0].y, max_y = p[0].y;
    for (const PointD& q : p) min_y = std::min(min_y, q.y), max_y = std::max(max_y, q.y);
    // The rows whose centres lie within the piece's height.
    const double first = std::max(std::ceil(min_y - 0.5), double(window_.top));
    const double last = std::min(std::ceil(max_y - 0.5) - 1, double(window_.bottom) - 1);
    if (first > last) return;
    const LONG top = LONG(first), rows = LONG(last) - top + 1;
    lefts_.assign(std::size_t(rows), kFar);
    rights_.assign(std::size_t(rows), -kFar);
    for (std::size_t i = 0; i < p.size(); ++i) {
      PointD a = p[i], b = p[(i + 1) % p.size()];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      const double slope = (b.x - a.x) / (b.y - a.y);
      const double from = std::max(std::ceil(a.y - 0.5), first);
      const double to = std::min(std::ceil(b.y - 0.5) - 1, last);
      for (LONG y = LONG(from); y <= LONG(to); ++y) {
        const double x = a.x + (y + 0.5 - a.y) * slope;
        const std::size_t k = std::size_t(y - top);
        lefts_[k] = std::min(lefts_[k], x);
        rights_[k] = std::max(rights_[k], x);
      }
    }
    for (LONG k = 0; k < rows; ++k) {
      const double l = lefts_[std::size_t(k)], r = rights_[std::size_t(k)];
      if (!(l < r)) continue;
      const double left = std::max(std::ceil(l - 0.5), double(window_.left));
      const double right = std::min(std::ceil(r - 0.5), double(window_.right));
      if (left < right) coverage_->light(top + k, LONG(left), LONG(right));
    }
  }

 private:
  static constexpr double kFar = 1e300;
  RECTL window_;
  Coverage* coverage_;
  std::vector<double> lefts_, rights_;
};

// The outline of a geometric pen along polylines handed to it point by
// point, as the convex pieces whose union it is: a rectangle per segment, a
// join at each inner corner, a cap at each open end.
class OutlineBuilder {
 public:
  OutlineBuilder(const LINEATTRS& la, const Linear& to_device, const RECTL& window, PieceFill* out)
      : to_device_(to_device),
        half_(la.elWidth.e / 2.0),
        join_(la.iJoin),
        cap_(la.iEndCap),
        miter_(std::max(1.0, double(la.eMiterLimit))),
        left_(window.left - 2.0),
        top_(window.top - 2.0),
        right_(window.right + 2.0),
        bottom_(window.bottom + 2.0),
        out_(out) {
    // Sides of round joins and caps: the polygon strays at most a quarter
    // pixel from the circle on the device.
    double scale = to_device.scale();
    double r = half_ * scale;
    double sides = 8;
    if (r > 0.25) sides = std::ceil(std::numbers::pi / std::acos(1 - 0.25 / r));
    sides = std::clamp(sides, 8.0, 1024.0);
    for (int i = 0; i < int(sides); ++i) {
      double a = 2 * std::numbers::pi * i / sides;
      circle_.push_back(PointD{half_ * std::cos(a), half_ * std::sin(a)});
    }
  }

  // A polyline in world units, point by point: start, to for each further
  // point (a point equal to the one before is left out), finish with
  // `closed` (joined all round) or open (capped at both ends); a polyline
  // of one point is a dot drawn along `hint`.
  void start(PointD p) {
    first_ = last_ = p;
    count_ = 1;
  }
  void to(PointD p) {
    if (count_ == 0 || (p.x == last_.x && p.y == last_.y)) return;
    segment(last_, p);
    if (count_ == 1) second_ = p;
    if (count_ >= 2) join(before_, last_, p);
    before_ = last_;
    last_ = p;
    ++count_;
  }
  void finish(bool closed, PointD hint) {
    if (count_ == 0) return;
    const std::size_t n = count_;
    count_ = 0;
    if (n == 1) {
      dot_at(first_, hint);
      return;
    }
    const bool back_at_first = last_.x == first_.x && last_.y == first_.y;
    if (closed && back_at_first) {
      // The last point is the first again: only the join there is missing.
      join(before_, first_, second_);
    } else if (closed) {
      segment(last_, first_);
      join(before_, last_, first_);
      join(last_, first_, second_);
    } else {
      cap(first_, unit(first_ - second_));
      cap(last_, unit(last_ - before_));
    }
  }

 private:
  static PointD unit(PointD d) {
    double l = std::hypot(d.x, d.y);
    return l > 0 ? (1 / l) * d : PointD{1, 0};
  }

  void dot_at(PointD c, PointD hint) {
    if (cap_ == ENDCAP_ROUND) {
      round_at(c);
    } else if (cap_ == ENDCAP_SQUARE) {
      PointD d = unit(hint), n = half_ * perp(d), e = half_ * d;
      convex({c - e + n, c + e + n, c + e - n, c - e - n});
    }
  }

  void segment(PointD a, PointD b) {
    PointD n = half_ * perp(unit(b - a));
    convex({a + n, b + n, b - n, a - n});
  }

  void join(PointD before, PointD at, PointD after) {
    PointD d0 = unit(at - before), d1 = unit(after - at);
    double turn = cross(d0, d1), along = dot(d0, d1);
    if (turn == 0 && along > 0) return;  // straight on
    double side = turn > 0 ? -1.0 : 1.0;  // the outer side of the corner
    PointD o0 = at + side * half_ * perp(d0), o1 = at + side * half_ * perp(d1);
    if (join_ == JOIN_ROUND) {
      // The points of the pen's circle round the corner that no segment's
      // rectangle holds lie between the two outer normals, those nearer to
      // the corner than to either segment: the sector from one normal to
      // the other. A path turned right back gets the whole circle.
      if (turn == 0) {
        round_at(at);
      } else {
        sector(at, side * perp(d0), std::atan2(turn, along));
      }
      return;
    }
    if (join_ == JOIN_MITER && along > -1) {
      // Miter length over width is 1 / cos(turn / 2).
      double ratio = std::sqrt(2 / (1 + along));
      if (ratio <= miter_) {
        PointD tip = at + (side * half_ / (1 + along)) * (perp(d0) + perp(d1));
        convex({at, o0, tip, o1});
        return;
      }
    }
    convex({at, o0, o1});
  }

  void cap(PointD end, PointD out_dir) {
    if (cap_ == ENDCAP_ROUND) {
      // The half of the circle beyond the end: the segment's rectangle
      // holds the points of the other half nearer to it than to the end.
      sector(end, perp(out_dir), -std::numbers::pi);
    } else if (cap_ == ENDCAP_SQUARE) {
      PointD n = half_ * perp(out_dir), e = half_ * out_dir;
      convex({end + n, end + e + n, end + e - n, end - n});
    }
  }

  void round_at(PointD c) {
    piece_.clear();
    for (PointD q : circle_) piece_.push_back(c + q);
    place();
  }

  // The sector of the pen's circle round `c` from the unit direction `from`
  // turned by `sweep` radians (positive: as from x towards y): its centre,
  // its ends, and the circle's points between them.
  void sector(PointD c, PointD from, double sweep) {
    const double step = 2 * std::numbers::pi / double(circle_.size());
    const double start = std::atan2(from.y, from.x);
    const std::int64_t sides = std::int64_t(circle_.size());
    piece_.clear();
    piece_.push_back(c);
    piece_.push_back(c + half_ * from);
    const double first = sweep > 0 ? std::floor(start / step) + 1 : std::ceil(start / step) - 1;
    for (double k = first; sweep > 0 ? k * step < start + sweep : k * step > start + sweep;
         k += sweep > 0 ? 1 : -1) {
      piece_.push_back(c + circle_[std::size_t(((std::int64_t(k) % sides) + sides) % sides)]);
    }
    const double end = start + sweep;
    piece_.push_back(c + PointD{half_ * std::cos(end), half_ * std::sin(end)});
    place();
  }

  void convex(std::initializer_list<PointD> p) {
    piece_.assign(p);
    place();
  }

  // The piece in world units, mapped to the device; left out when it misses
  // the window or has no area.
  void place() {
    std::vector<PointD>& p = piece_;
    double area = 0, min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
    for (PointD& q : p) {
      q = to_device_.map(q);
      min_x = std::min(min_x, q.x), max_x = std::max(max_x, q.x);
      min_y = std::min(min_y, q.y), max_y = std::max(max_y, q.y);
    }
    if (max_x < left_ || min_x > right_ || max_y < top_ || min_y > bottom_) return;
    for (std::size_t i = 0; i < p.size(); ++i) area += cross(p[i], p[(i + 1) % p.size()]);
    if (area == 0) return;
    out_->add(p);
  }

  Linear to_device_;
  double half_;
  ULONG join_, cap_;
  double miter_;
  double left_, top_, right_, bottom_;
  PieceFill* out_;
  std::vector<PointD> circle_;
  std::vector<PointD> piece_;
  // The polyline so far: its first two points, the last two.
  PointD first_{0, 0}, second_{0, 0}, before_{0, 0}, last_{0, 0};
  std::size_t count_ = 0;
};

// Walks figures along a dash pattern, handing each dash to the builder as a
// polyline of its own.
class Dasher {
 public:
  Dasher(const std::vector<double>& lengths, bool start_gap, double offset, OutlineBuilder* builder)
      : lengths_(lengths), start_gap_(start_gap), offset_(offset), builder_(builder) {
    for (double l : lengths_) total_ += l;
  }

  void start(PointD p) {
    // The state at the figure's start.
    index_ = 0;
    double o = std::fmod(offset_, total_);
    if (o < 0) o += total_;
    while (o >= lengths_[index_]) o -= lengths_[index_], index_ = (index_ + 1) % lengths_.size();
    left_in_ = lengths_[index_] - o;
    on_ = on(index_);
    hint_ = PointD{1, 0};
    first_ = last_ = p;
    if (on_) builder_->start(p);
  }

  void to(PointD b) {
    PointD a = last_;
    last_ = b;
    double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len == 0) return;
    hint_ = b - a;
    double t = 0;
    while (len - t > left_in_) {
      t += left_in_;
      PointD q = a + (t / len) * (b - a);
      if (on_) {
        builder_->to(q);
        builder_->finish(false, hint_);
      }
      index_ = (index_ + 1) % lengths_.size();
      left_in_ = lengths_[index_];
      on_ = on(index_);
      if (on_) builder_->start(q);
    }
    left_in_ -= len - t;
    if (on_) builder_->to(b);
  }

  void finish(bool closed) {
    if (closed) to(first_);
    if (on_) builder_->finish(false, hint_);
  }

 private:
  bool on(std::size_t i) const { return ((i % 2) == 0) != start_gap_; }

  const std::vector<double>& lengths_;
  bool start_gap_;
  double offset_;
  OutlineBuilder* builder_;
  double total_ = 0;
  std::size_t index_ = 0;
  double left_in_ = 0;
  bool on_ = true;
  PointD first_{0, 0}, last_{0, 0}, hint_{1, 0};
};

// The length of the figures handed to it in device pixels, on the device and
// in world units.
class PathLength final : public FigureSink {
 public:
  explicit PathLength(const Linear& to_world) : to_world_(to_world) {}

  void begin_figure(PointD p) override { first_ = last_ = p; }
  void add(PointD p) override {
    const PointD d = p - last_;
    device_ += std::hypot(d.x, d.y);
    const PointD w = to_world_.map(d);
    world_ += std::hypot(w.x, w.y);
    last_ = p;
  }
  void end_figure(bool closed) override {
    if (closed) add(first_);
  }
  double device() const { return device_; }
  double world() const { return world_; }

 private:
  Linear to_world_;
  PointD first_{0, 0}, last_{0, 0};
  double device_ = 0, world_ = 0;
};

// A geometric pen along the figures handed to it in device pixels: mapped
// to world units, dashed when the pen has dashes, outlined into pieces.
class GeometricWalker final : public FigureSink {
 public:
  GeometricWalker(const LINEATTRS& la, const Linear& to_device, const Linear& to_world,
                  const std::vector<double>& dashes, const RECTL& window, Coverage* coverage)
      : to_world_(to_world),
        fill_(window, coverage),
        builder_(la, to_device, window, &fill_),
        dasher_(dashes, (la.fl & LA_STARTGAP) != 0, la.elStyleState.e, &builder_),
        dashed_(!dashes.empty()) {}

  void begin_figure(PointD p) override {
    if (dashed_) {
      dasher_.start(to_world_.map(p));
    } else {
      builder_.start(to_world_.map(p));
    }
  }
  void add(PointD p) override {
    if (dashed_) {
      dasher_.to(to_world_.map(p));
    } else {
      builder_.to(to_world_.map(p));
    }
  }
  void end_figure(bool closed) override {
    if (dashed_) {
      dasher_.finish(closed);
    } else {
      builder_.finish(closed, PointD{1, 0});
    }
  }


 private:
  Linear to_world_;
  PieceFill fill_;
  OutlineBuilder builder_;
  Dasher dasher_;
  bool dashed_;
};

}  // namespace

bool cosmetic_region(const Figures& path, LINEATTRS* la, StyleSteps steps, const RECTL& window,
                     std::vector<RECTL>* bands) {
  try {
    bands->clear();
    CosmeticStyle style(la, steps);
    std::vector<RowSpan> spans;
    SpanRuns out{&spans};
    CosmeticWalker<SpanRuns> walker(window, &style, &out);
    for (const Figures::Figure& f : path.figures) {
      if (f.begin == f.end) continue;
      walker.begin_figure(path.points[f.begin]);
      for (std::size_t i = f.begin + 1; i < f.end; ++i) walker.add(path.points[i]);
      walker.end_figure(f.closed);
    }
    walker.flush();
    if (la != nullptr && !style.solid()) la->elStyleState.l = style.state();
    return bands_of_spans(std::move(spans), bands);
  } catch (...) {
    return false;
  }
}

bool stroke_path_pieces(PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* la, StyleSteps steps,
                        const RECTL& window, const TakeBands& take) {
  try {
    EngPath* p = EngPath::from(path);
    if (p == nullptr || la == nullptr) return false;
    XFORML m{1, 0, 0, 1, 0, 0};
    if (xform != nullptr && XFORMOBJ_iGetXform(xform, &m) == DDI_ERROR) return false;
    const bool geometric = (la->fl & LA_GEOMETRIC) != 0 && !(la->elWidth.e <= 0);
    if (geometric && !std::isfinite(la->elWidth.e)) {
      refuse_path("its pen's width is endless or not a number");
      return false;
    }
    const Linear to_device{m.eM11, m.eM12, m.eM21, m.eM22};
    // How far the pen reaches from the path on the device, in pixels.
    double reach = 2;
    if (geometric) {
      const double miter = la->iJoin == JOIN_MITER ? std::max(1.0f, la->eMiterLimit) : 1.5;
      reach += la->elWidth.e / 2.0 * to_device.scale() * std::max(miter, 1.5);
      if (!std::isfinite(reach) || reach > 1e8) reach = 1e8;
    }
    const LONG r = static_cast<LONG>(std::ceil(reach));
    const RECTFX fx = p->bounds();
    // Cut to the path's reach before anything is allocated.
    const RECTL around{(fx.xLeft >> 4) - r, (fx.yTop >> 4) - r, (fx.xRight >> 4) + 1 + r,
                       (fx.yBottom >> 4) + 1 + r};
    const RECTL cut = intersect_rect(window, around);
    if (empty_rect(cut)) return true;
    // The pen in world units, checked before anything is drawn.
    Linear to_world{1, 0, 0, 1};
    std::vector<double> dashes;
    if (geometric) {
      const double det = to_device.m11 * to_device.m22 - to_device.m12 * to_device.m21;
      if (det == 0 || !std::isfinite(det)) {
        refuse_path("its pen's transform is flat");
        return false;
      }
      to_world = Linear{to_device.m22 / det, -to_device.m12 / det, -to_device.m21 / det,
                        to_device.m11 / det};
      double total = 0;
      for (ULONG i = 0; la->pstyle != nullptr && i < la->cstyle; ++i) {
        const double l = la->pstyle[i].e;
        if (!(l >= 0) || !std::isfinite(l)) {
          refuse_path("a dash of its pen is negative, endless or not a number");
          return false;
        }
        dashes.push_back(l);
        total += l;
      }
      if (dashes.size() % 2 != 0) {
        const std::size_t n = dashes.size();
        for (std::size_t i = 0; i < n; ++i) dashes.push_back(dashes[i]);
      }
      if (!(total > 0)) dashes.clear();
      const double width = la->elWidth.e * to_device.scale();
      if (!std::isfinite(total) || !(width > 0) || width > kMaxPenPixels) {
        refuse_path("its pen is wider than any page or its dashes are endless");
        return false;
      }
      // Dashes and gaps of less than a pixel each on average cannot be seen
      // apart; past kMaxFineDashes of them the stroke is told instead of
      // drawn, before any time goes into it. Dashes of a pixel or more are
      // drawn however many there are.
      if (!dashes.empty()) {
        PathLength length(to_world);
        const RECTL all{cut.left - r, cut.top - r, cut.right + r, cut.bottom + r};
        if (!flatten_path(path, all, &length)) return false;
        const double periods = length.world() / total;
        const double count = std::ceil(periods * double(dashes.size() / 2));
        const double element_pixels =
            length.world() > 0 ? total * length.device() / length.world() / double(dashes.size())
                               : 0;
        if (count > kMaxFineDashes && element_pixels < 1) {
          char why[160];
          std::snprintf(why, sizeof why,
                        "its dash pattern is finer than the device's pixels (%.0f dashes over its "
                        "length, more than %.0f)",
                        count, kMaxFineDashes);
          refuse_path(std::string(why));
          return false;
        }
      }
    }
    // The stroke in slices of rows, each walking the whole path into a
    // coverage of its own rows: the memory is the slice's pixels however
    // long the path.
    const CosmeticStyle start(geometric ? nullptr : la, steps);
    CosmeticStyle style = start;
    Coverage coverage;
    const LONG rows = Coverage::rows_for(cut.right - cut.left);
    for (LONG top = cut.top; top < cut.bottom; top = top + std::min(rows, cut.bottom - top)) {
      const RECTL slice{cut.left, top, cut.right, top + std::min(rows, cut.bottom - top)};
      if (!coverage.reset(slice)) return false;
      const RECTL reach_window{slice.left - r, slice.top - r, slice.right + r, slice.bottom + r};
      if (geometric) {
        GeometricWalker walker(*la, to_device, to_world, dashes, slice, &coverage);
        if (!flatten_path(path, reach_window, &walker)) return false;
      } else {
        style = start;
        CoverageRuns out{&coverage};
        CosmeticWalker<CoverageRuns> walker(slice, &style, &out);
        if (!flatten_path(path, reach_window, &walker)) return false;
        walker.flush();
      }
      if (!coverage.take_bands(take)) return false;
    }
    if (!geometric && !style.solid()) la->elStyleState.l = style.state();
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform::gdi
