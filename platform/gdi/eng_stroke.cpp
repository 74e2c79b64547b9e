#include "platform/gdi/eng_stroke.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_xform.h"

namespace platform::gdi {
namespace {

// The widest pen drawn, in device pixels.
constexpr double kMaxPenPixels = 1 << 24;
// The most dashes and gaps one stroke walks through.
constexpr std::uint64_t kMaxDashChanges = std::uint64_t{1} << 20;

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

// The pixels of one segment, its last pixel left out; the style advances by
// every pixel, lit or not, inside the window or not.
void cosmetic_segment(PointD a, PointD b, const RECTL& window, CosmeticStyle* style,
                      std::vector<RowSpan>* out) {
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
    if (!out->empty() && out->back().y == y && out->back().right == x) {
      ++out->back().right;
    } else if (!out->empty() && out->back().y == y && out->back().left == x + 1) {
      --out->back().left;
    } else {
      out->push_back(RowSpan{y, x, x + 1});
    }
  }
  style->advance(n, x_major);
}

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

class OutlineBuilder {
 public:
  OutlineBuilder(const LINEATTRS& la, const Linear& to_device, const RECTL& window, Figures* out)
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

  bool ok() const { return ok_; }

  // A polyline in world units, open (capped) or closed (joined all round).
  void polyline(std::vector<PointD> p, bool closed, PointD hint) {
    p.erase(std::unique(p.begin(), p.end(),
                        [](PointD a, PointD b) { return a.x == b.x && a.y == b.y; }),
            p.end());
    if (closed && p.size() > 1 && p.front().x == p.back().x && p.front().y == p.back().y) {
      p.pop_back();
    }
    if (p.empty()) return;
    if (p.size() == 1) {
      dot_at(p[0], hint);
      return;
    }
    std::size_t n = p.size();
    std::size_t segments = closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) segment(p[i], p[(i + 1) % n]);
    for (std::size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
    }
    if (!closed) {
      cap(p[0], unit(p[0] - p[1]));
      cap(p[n - 1], unit(p[n - 1] - p[n - 2]));
    }
  }

  void dot_at(PointD c, PointD hint) {
    if (cap_ == ENDCAP_ROUND) {
      round_at(c);
    } else if (cap_ == ENDCAP_SQUARE) {
      PointD d = unit(hint), n = half_ * perp(d), e = half_ * d;
      convex({c - e + n, c + e + n, c + e - n, c - e - n});
    }
  }

 private:
  static PointD unit(PointD d) {
    double l = std::hypot(d.x, d.y);
    return l > 0 ? (1 / l) * d : PointD{1, 0};
  }

  void segment(PointD a, PointD b) {
    PointD n = half_ * perp(unit(b - a));
    convex({a + n, b + n, b - n, a - n});
  }

  void join(PointD before, PointD at, PointD after) {
    PointD d0 = unit(at - before), d1 = unit(after - at);
    double turn = cross(d0, d1), along = dot(d0, d1);
    if (turn == 0 && along > 0) return;  // straight on
    if (join_ == JOIN_ROUND) {
      round_at(at);
      return;
    }
    double side = turn > 0 ? -1.0 : 1.0;  // the outer side of the corner
    PointD o0 = at + side * half_ * perp(d0), o1 = at + side * half_ * perp(d1);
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
      round_at(end);
    } else if (cap_ == ENDCAP_SQUARE) {
      PointD n = half_ * perp(out_dir), e = half_ * out_dir;
      convex({end + n, end + e + n, end + e - n, end - n});
    }
  }

  void round_at(PointD c) {
    std::vector<PointD> p;
    p.reserve(circle_.size());
    for (PointD q : circle_) p.push_back(c + q);
    convex(std::move(p));
  }

  // A convex piece in world units, mapped to the device and turned
  // counter-clockwise there; left out when it misses the window.
  void convex(std::vector<PointD> p) {
    if (!ok_) return;
    double area = 0, min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
    for (PointD& q : p) {
      q = to_device_.map(q);
      min_x = std::min(min_x, q.x), max_x = std::max(max_x, q.x);
      min_y = std::min(min_y, q.y), max_y = std::max(max_y, q.y);
    }
    if (max_x < left_ || min_x > right_ || max_y < top_ || min_y > bottom_) return;
    for (std::size_t i = 0; i < p.size(); ++i) area += cross(p[i], p[(i + 1) % p.size()]);
    if (area == 0) return;
    if (area < 0) std::reverse(p.begin(), p.end());
    count_ += p.size();
    if (count_ > kMaxFigurePoints) {
      ok_ = false;
      return;
    }
    out_->begin_figure(p[0]);
    for (std::size_t i = 1; i < p.size(); ++i) out_->add(p[i]);
    out_->end_figure(true);
  }

  Linear to_device_;
  double half_;
  ULONG join_, cap_;
  double miter_;
  double left_, top_, right_, bottom_;
  Figures* out_;
  std::vector<PointD> circle_;
  std::uint64_t count_ = 0;
  bool ok_ = true;
};

// Walks a figure along a dash pattern, handing each dash to the builder.
class Dasher {
 public:
  Dasher(std::vector<double> lengths, bool start_gap, double offset, OutlineBuilder* builder)
      : lengths_(std::move(lengths)), start_gap_(start_gap), offset_(offset), builder_(builder) {
    for (double l : lengths_) total_ += l;
  }

  // True once the pattern needed more changes than a stroke may make.
  bool failed() const { return failed_; }

  void figure(const std::vector<PointD>& p, bool closed) {
    std::vector<PointD> pts = p;
    if (closed && !pts.empty()) pts.push_back(pts.front());
    // The state at the figure's start.
    index_ = 0;
    double o = std::fmod(offset_, total_);
    if (o < 0) o += total_;
    while (o >= lengths_[index_]) o -= lengths_[index_], index_ = (index_ + 1) % lengths_.size();
    left_in_ = lengths_[index_] - o;
    on_ = on(index_);
    dash_.clear();
    if (pts.empty()) return;
    if (on_) dash_.push_back(pts[0]);
    PointD hint{1, 0};
    for (std::size_t i = 0; i + 1 < pts.size() && builder_->ok(); ++i) {
      PointD a = pts[i], b = pts[i + 1];
      double len = std::hypot(b.x - a.x, b.y - a.y);
      if (len == 0) continue;
      hint = b - a;
      double t = 0;
      while (len - t > left_in_) {
        // Every change of element counts, inside the window or not, so that
        // a tiny pattern on a long path fails instead of running for ever.
        if (++changes_ > kMaxDashChanges || !builder_->ok()) {
          failed_ = true;
          return;
        }
        t += left_in_;
        PointD q = a + (t / len) * (b - a);
        if (on_) {
          dash_.push_back(q);
          builder_->polyline(dash_, false, hint);
          dash_.clear();
        }
        index_ = (index_ + 1) % lengths_.size();
        left_in_ = lengths_[index_];
        on_ = on(index_);
        if (on_) dash_.push_back(q);
      }
      left_in_ -= len - t;
      if (on_) dash_.push_back(b);
    }
    if (on_ && !dash_.empty()) builder_->polyline(dash_, false, hint);
  }

 private:
  bool on(std::size_t i) const { return ((i % 2) == 0) != start_gap_; }

  std::vector<double> lengths_;
  bool start_gap_;
  double offset_;
  OutlineBuilder* builder_;
  double total_ = 0;
  std::size_t index_ = 0;
  double left_in_ = 0;
  bool on_ = true;
  std::vector<PointD> dash_;
  std::uint64_t changes_ = 0;
  bool failed_ = false;
};

}  // namespace

bool cosmetic_region(const Figures& path, LINEATTRS* la, StyleSteps steps, const RECTL& window,
                     std::vector<RECTL>* bands) {
  try {
    bands->clear();
    CosmeticStyle style(la, steps);
    std::vector<RowSpan> spans;
    std::uint64_t limit = kMaxFigurePoints;
    for (const Figures::Figure& f : path.figures) {
      for (std::size_t i = f.begin; i + 1 < f.end; ++i) {
        cosmetic_segment(path.points[i], path.points[i + 1], window, &style, &spans);
      }
      if (f.closed && f.end - f.begin > 1) {
        cosmetic_segment(path.points[f.end - 1], path.points[f.begin], window, &style, &spans);
      }
      if (spans.size() > limit) return false;
    }
    if (la != nullptr && !style.solid()) la->elStyleState.l = style.state();
    return bands_of_spans(std::move(spans), bands);
  } catch (...) {
    return false;
  }
}

bool geometric_outline(const Figures& path, const LINEATTRS& la, const XFORML& world_to_device,
                       const RECTL& window, Figures* outline) {
  try {
    Linear to_device{world_to_device.eM11, world_to_device.eM12, world_to_device.eM21,
                     world_to_device.eM22};
    double det = to_device.m11 * to_device.m22 - to_device.m12 * to_device.m21;
    if (det == 0 || !std::isfinite(det)) return false;
    Linear to_world{to_device.m22 / det, -to_device.m12 / det, -to_device.m21 / det,
                    to_device.m11 / det};
    std::vector<double> lengths;
    if (la.pstyle != nullptr && la.cstyle != 0) {
      for (ULONG i = 0; i < la.cstyle; ++i) {
        double l = la.pstyle[i].e;
        if (!(l >= 0) || !std::isfinite(l)) return false;
        lengths.push_back(l);
      }
      if (lengths.size() % 2 != 0) {
        std::size_t n = lengths.size();
        for (std::size_t i = 0; i < n; ++i) lengths.push_back(lengths[i]);
      }
    }
    double total = 0;
    for (double l : lengths) total += l;
    double scale = to_device.scale();
    double reach = la.elWidth.e * scale;
    if (!std::isfinite(total) || !(reach > 0) || reach > kMaxPenPixels) return false;
    OutlineBuilder builder(la, to_device, window, outline);
    Dasher dasher(lengths, (la.fl & LA_STARTGAP) != 0, la.elStyleState.e, &builder);
    std::vector<PointD> world;
    for (const Figures::Figure& f : path.figures) {
      world.clear();
      for (std::size_t i = f.begin; i < f.end; ++i) world.push_back(to_world.map(path.points[i]));
      if (total > 0) {
        dasher.figure(world, f.closed);
        if (dasher.failed()) return false;
      } else {
        builder.polyline(world, f.closed, PointD{1, 0});
      }
      if (!builder.ok()) return false;
    }
    return builder.ok();
  } catch (...) {
    return false;
  }
}

bool stroke_path_region(PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* la, StyleSteps steps,
                        const std::vector<RECTL>& clip, const RECTL& window,
                        std::vector<RECTL>* bands) {
  try {
    bands->clear();
    EngPath* p = EngPath::from(path);
    if (p == nullptr || la == nullptr) return false;
    XFORML m{1, 0, 0, 1, 0, 0};
    if (xform != nullptr && XFORMOBJ_iGetXform(xform, &m) == DDI_ERROR) return false;
    if ((la->fl & LA_GEOMETRIC) != 0 && !std::isfinite(la->elWidth.e)) return false;
    bool geometric = (la->fl & LA_GEOMETRIC) != 0 && la->elWidth.e > 0;
    // How far the pen reaches from the path on the device, in pixels.
    double reach = 2;
    if (geometric) {
      double scale = Linear{m.eM11, m.eM12, m.eM21, m.eM22}.scale();
      double miter = la->iJoin == JOIN_MITER ? std::max(1.0f, la->eMiterLimit) : 1.5;
      reach += la->elWidth.e / 2.0 * scale * std::max(miter, 1.5);
      if (!std::isfinite(reach) || reach > 1e8) reach = 1e8;
    }
    LONG r = static_cast<LONG>(std::ceil(reach));
    RECTFX fx = p->bounds();
    // Cut to the path's reach before anything is allocated.
    RECTL around{(fx.xLeft >> 4) - r, (fx.yTop >> 4) - r, (fx.xRight >> 4) + 1 + r,
                 (fx.yBottom >> 4) + 1 + r};
    RECTL cut = intersect_rect(window, around);
    if (empty_rect(cut) || clip.empty()) return true;
    RECTL reach_window{cut.left - r, cut.top - r, cut.right + r, cut.bottom + r};
    Figures figures;
    if (!flatten_path(path, reach_window, &figures)) return false;
    std::vector<RECTL> shape;
    if (geometric) {
      Figures outline;
      if (!geometric_outline(figures, *la, m, cut, &outline)) return false;
      if (!scan_figures(outline, FillRule::kWinding, cut, &shape)) return false;
    } else {
      if (!cosmetic_region(figures, la, steps, cut, &shape)) return false;
    }
    *bands = intersect_bands(shape, clip);
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace platform::gdi
