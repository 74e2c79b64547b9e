#include "platform/gdi/pdf_shading.h"

#include <GfxState.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace platform::gdi {
namespace {

// The inverse of a transform (x' = m0 x + m2 y + m4, y' = m1 x + m3 y + m5);
// false when it squeezes the plane to a line or holds no finite numbers.
bool invert(const double* m, double* out) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || std::abs(det) < 1e-12) return false;
  out[0] = m[3] / det;
  out[1] = -m[1] / det;
  out[2] = -m[2] / det;
  out[3] = m[0] / det;
  out[4] = (m[2] * m[5] - m[3] * m[4]) / det;
  out[5] = (m[1] * m[4] - m[0] * m[5]) / det;
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(out[i])) return false;
  return true;
}

void put_rgb(GfxColorSpace* space, const GfxColor& colour, BYTE* bgr) {
  GfxRGB rgb{};
  space->getRGB(&colour, &rgb);
  bgr[0] = colToByte(rgb.b);
  bgr[1] = colToByte(rgb.g);
  bgr[2] = colToByte(rgb.r);
}

// Adds the run [start, end) of blocks.
bool add_run(ShadingPainter::Runs* painted, LONG start, LONG end) {
  try {
    painted->emplace_back(start, end);
  } catch (...) {
    return false;
  }
  return true;
}

// Blocks between the exact parameters of a row of an axial or radial shading.
constexpr LONG kAnchorStep = 8;
constexpr double kSmoothSteps = 16;

// Axial and radial shadings: one parameter s a block, 0 at the first end
// and 1 at the second, the colour read from a table of the function.
// `Shape::parameter(u, v, &s)` gives the parameter of the shading's point
// (u, v), false where it paints nothing; a parameter before 0 or past 1
// takes the end's colour.
template <typename Shape>
class UnivariatePainter : public ShadingPainter {
 public:
  bool init(GfxState* state, GfxUnivariateShading* shading) {
    if (!invert(state->getCTM(), inverse_)) return false;
    extend0_ = shading->getExtend0();
    extend1_ = shading->getExtend1();
    const double t0 = shading->getDomain0(), t1 = shading->getDomain1();
    GfxColorSpace* space = shading->getColorSpace();
    if (space == nullptr) return false;
    try {
      table_.resize(std::size_t(kShadingSteps + 1) * 3);
    } catch (...) {
      return false;
    }
    for (int i = 0; i <= kShadingSteps; ++i) {
      GfxColor colour{};
      shading->getColor(t0 + (t1 - t0) * i / kShadingSteps, &colour);
      put_rgb(space, colour, &table_[std::size_t(i) * 3]);
    }
    return true;
  }

  bool blocks(POINTL origin, LONG row, LONG count, BYTE* bgr, Runs* painted) override {
    painted->clear();
    const double* m = inverse_;
    const double cy = origin.y + (double(row) + 0.5) * kShadingCell;
    // The parameter of block i, false where nothing is painted.
    auto exact = [&](LONG i, double* at) {
      const double cx = origin.x + (double(i) + 0.5) * kShadingCell;
      return static_cast<const Shape*>(this)->parameter(m[0] * cx + m[2] * cy + m[4],
                                                        m[1] * cx + m[3] * cy + m[5], at);
    };
    LONG start = 0;
    bool in_run = false;
    auto put = [&](LONG i, bool shown, double at) {
      BYTE* px = bgr + std::size_t(i) * 3;
      if (shown && !std::isnan(at)) {
        std::memcpy(px, &table_[std::size_t(std::clamp(at, 0.0, 1.0) * kShadingSteps + 0.5) * 3],
                    3);
        if (!in_run) start = i;
        in_run = true;
        return true;
      }
      std::memset(px, 0xFF, 3);
      if (in_run && !add_run(painted, start, i)) return false;
      in_run = false;
      return true;
    };
    // The parameter is found exactly every kAnchorStep blocks; between two
    // painted anchors whose parameters differ by less than kSmoothSteps
    // steps of the table it runs on linearly: a curve between them strays
    // from the line by less than that, which the halftone's 65 levels do
    // not show.
    double s0 = 0;
    bool p0 = exact(0, &s0);
    for (LONG a = 0; a < count;) {
      const LONG b = std::min(count - 1, a + kAnchorStep);
      if (b == a) {
        if (!put(a, p0, s0)) return false;
        break;
      }
      double s1 = 0;
      const bool p1 = exact(b, &s1);
      if (p0 && p1 && std::abs(s1 - s0) < kSmoothSteps / kShadingSteps) {
        // Table places in 16.16 fixed point, rounded to the nearest entry.
        const double f0 = std::clamp(s0, 0.0, 1.0) * kShadingSteps * 65536 + 32768;
        const double f1 = std::clamp(s1, 0.0, 1.0) * kShadingSteps * 65536 + 32768;
        std::int32_t place = std::int32_t(f0);
        const std::int32_t step = std::int32_t((f1 - f0) / double(b - a));
        BYTE* px = bgr + std::size_t(a) * 3;
        for (LONG i = a; i < b; ++i, px += 3, place += step)
          std::memcpy(px, &table_[std::size_t(place >> 16) * 3], 3);
        if (!in_run) start = a;
        in_run = true;
      } else {
        if (!put(a, p0, s0)) return false;
        for (LONG i = a + 1; i < b; ++i) {
          double at = 0;
          const bool shown = exact(i, &at);
          if (!put(i, shown, at)) return false;
        }
      }
      a = b;
      s0 = s1;
      p0 = p1;
      if (a == count - 1) {
        if (!put(a, p0, s0)) return false;
        break;
      }
    }
    return !in_run || add_run(painted, start, count);
  }

 protected:
  // Whether a parameter lies where the shading paints.
  bool reaches(double s) const {
    return !std::isnan(s) && (s >= 0 || extend0_) && (s <= 1 || extend1_);
  }

 private:
  double inverse_[6] = {};
  bool extend0_ = false, extend1_ = false;
  std::vector<BYTE> table_;  // B, G, R at s = i / kShadingSteps
};

// An axial shading: s is the point's place along the axis from (x0, y0) to
// (x1, y1), constant across it.
class AxialPainter final : public UnivariatePainter<AxialPainter> {
 public:
  bool init(GfxState* state, GfxAxialShading* shading) {
    shading->getCoords(&x0_, &y0_, &dx_, &dy_);
    dx_ -= x0_;
    dy_ -= y0_;
    const double length = dx_ * dx_ + dy_ * dy_;
    if (!(length > 0) || !std::isfinite(length)) return false;
    dx_ /= length;
    dy_ /= length;
    return UnivariatePainter::init(state, shading);
  }

  bool parameter(double u, double v, double* s) const {
    *s = (u - x0_) * dx_ + (v - y0_) * dy_;
    return reaches(*s);
  }

 private:
  double x0_ = 0, y0_ = 0, dx_ = 0, dy_ = 0;  // the axis over its length squared
};

// A radial shading: the circles of centre (x0, y0) + s (x1 - x0, y1 - y0)
// and radius r0 + s (r1 - r0), a later circle over an earlier one; a point
// takes the largest s whose circle passes through it with a radius of 0 or
// more, among the parameters the shading paints.
class RadialPainter final : public UnivariatePainter<RadialPainter> {
 public:
  bool init(GfxState* state, GfxRadialShading* shading) {
    double x1, y1, r1;
    shading->getCoords(&x0_, &y0_, &r0_, &x1, &y1, &r1);
    cx_ = x1 - x0_;
    cy_ = y1 - y0_;
    dr_ = r1 - r0_;
    a_ = cx_ * cx_ + cy_ * cy_ - dr_ * dr_;
    if (!std::isfinite(a_) || r0_ < 0 || r1 < 0) return false;
    linear_ = std::abs(a_) < 1e-9;
    // The larger root first: (b + root) / a when a > 0, (b - root) / a when
    // a < 0.
    inverse_a_ = linear_ ? 0 : 1 / a_;
    larger_ = a_ > 0 ? 1 : -1;
    return UnivariatePainter::init(state, shading);
  }

  bool parameter(double u, double v, double* s) const {
    const double px = u - x0_, py = v - y0_;
    // |p - s c| = r0 + s dr: a s^2 - 2 b s + c = 0.
    const double b = px * cx_ + py * cy_ + r0_ * dr_;
    const double c = px * px + py * py - r0_ * r0_;
    auto fits = [&](double t) { return r0_ + t * dr_ >= 0 && reaches(t); };
    if (linear_) {
      if (b == 0) return false;
      *s = c / (2 * b);
      return fits(*s);
    }
    const double disc = b * b - a_ * c;
    if (disc < 0) return false;
    const double root = std::sqrt(disc) * larger_;
    *s = (b + root) * inverse_a_;
    if (fits(*s)) return true;
    *s = (b - root) * inverse_a_;
    return fits(*s);
  }

 private:
  double x0_ = 0, y0_ = 0, r0_ = 0, cx_ = 0, cy_ = 0, dr_ = 0, a_ = 0;
  double inverse_a_ = 0, larger_ = 1;
  bool linear_ = false;  // a = 0: one root
};

// A function-based shading: the function of the point in its domain, which
// the shading's matrix places in the shading's space; nothing outside the
// domain.
class FunctionPainter final : public ShadingPainter {
 public:
  bool init(GfxState* state, GfxFunctionShading* shading) {
    shading_ = shading;
    space_ = shading->getColorSpace();
    if (space_ == nullptr) return false;
    shading->getDomain(&x0_, &y0_, &x1_, &y1_);
    if (!std::isfinite(x0_) || !std::isfinite(y0_) || !std::isfinite(x1_) || !std::isfinite(y1_))
      return false;
    if (x0_ > x1_) std::swap(x0_, x1_);
    if (y0_ > y1_) std::swap(y0_, y1_);
    const double* a = shading->getMatrix();
    const double* b = state->getCTM();
    // The domain to device pixels: the shading's matrix, then the CTM.
    const double m[6] = {b[0] * a[0] + b[2] * a[1],        b[1] * a[0] + b[3] * a[1],
                         b[0] * a[2] + b[2] * a[3],        b[1] * a[2] + b[3] * a[3],
                         b[0] * a[4] + b[2] * a[5] + b[4], b[1] * a[4] + b[3] * a[5] + b[5]};
    return invert(m, inverse_);
  }

  bool blocks(POINTL origin, LONG row, LONG count, BYTE* bgr, Runs* painted) override {
    painted->clear();
    const double* m = inverse_;
    const double cy = origin.y + (double(row) + 0.5) * kShadingCell;
    const double first_x = origin.x + 0.5 * kShadingCell;
    const double last_x = origin.x + (double(count) - 0.5) * kShadingCell;
    const LONG cell_row = LONG(std::floor(cy / kFunctionCell));
    const LONG first_cell = LONG(std::floor(first_x / kFunctionCell));
    if (!sample_cells(cell_row, first_cell, LONG(std::floor(last_x / kFunctionCell)))) return false;
    LONG start = 0;
    bool in_run = false;
    for (LONG i = 0; i < count; ++i) {
      const double cx = origin.x + (double(i) + 0.5) * kShadingCell;
      const double u = m[0] * cx + m[2] * cy + m[4], v = m[1] * cx + m[3] * cy + m[5];
      BYTE* px = bgr + std::size_t(i) * 3;
      if (u >= x0_ && u <= x1_ && v >= y0_ && v <= y1_) {
        const LONG cell = LONG(std::floor(cx / kFunctionCell)) - first_cell;
        std::memcpy(px, &cells_[std::size_t(cell) * 3], 3);
        if (!in_run) start = i;
        in_run = true;
      } else {
        std::memset(px, 0xFF, 3);
        if (in_run && !add_run(painted, start, i)) return false;
        in_run = false;
      }
    }
    return !in_run || add_run(painted, start, count);
  }

 private:
  // The colours of cells [first, last] of cell row `cell_row`, each the
  // function at the cell's centre held within the domain; kept while the
  // same cells are asked for.
  bool sample_cells(LONG cell_row, LONG first, LONG last) {
    if (cell_row == cached_row_ && first == cached_first_ && last == cached_last_) return true;
    try {
      cells_.resize(std::size_t(last - first + 1) * 3);
    } catch (...) {
      return false;
    }
    const double* m = inverse_;
    const double cy = (double(cell_row) + 0.5) * kFunctionCell;
    for (LONG k = first; k <= last; ++k) {
      const double cx = (double(k) + 0.5) * kFunctionCell;
      const double u = std::clamp(m[0] * cx + m[2] * cy + m[4], x0_, x1_);
      const double v = std::clamp(m[1] * cx + m[3] * cy + m[5], y0_, y1_);
      GfxColor colour{};
      shading_->getColor(u, v, &colour);
      put_rgb(space_, colour, &cells_[std::size_t(k - first) * 3]);
    }
    cached_row_ = cell_row;
    cached_first_ = first;
    cached_last_ = last;
    return true;
  }

  GfxFunctionShading* shading_ = nullptr;
  GfxColorSpace* space_ = nullptr;
  double inverse_[6] = {};  // device point to the domain
  double x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  std::vector<BYTE> cells_;  // B, G, R of each cell of the cached row
  LONG cached_row_ = 0, cached_first_ = 0, cached_last_ = -1;
};

template <typename Painter, typename Shading>
std::unique_ptr<ShadingPainter> make(GfxState* state, Shading* shading) {
  if (state == nullptr || shading == nullptr) return nullptr;
  std::unique_ptr<Painter> painter;
  try {
    painter = std::make_unique<Painter>();
  } catch (...) {
    return nullptr;
  }
  if (!painter->init(state, shading)) return nullptr;
  return painter;
}

}  // namespace

std::unique_ptr<ShadingPainter> ShadingPainter::create(GfxState* state,
                                                       GfxFunctionShading* shading) {
  return make<FunctionPainter>(state, shading);
}

std::unique_ptr<ShadingPainter> ShadingPainter::create(GfxState* state, GfxAxialShading* shading) {
  return make<AxialPainter>(state, shading);
}

std::unique_ptr<ShadingPainter> ShadingPainter::create(GfxState* state, GfxRadialShading* shading) {
  return make<RadialPainter>(state, shading);
}

}  // namespace platform::gdi
