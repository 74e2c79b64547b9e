#include "platform/gdi/eng_clip.h"

#include <algorithm>
#include <new>

#include "platform/gdi/eng_path.h"
#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

LiveObjects<CLIPOBJ>& live_clips() {
  static LiveObjects<CLIPOBJ> set;
  return set;
}

struct Span {
  LONG left;
  LONG right;
  bool operator==(const Span&) const = default;
};

// The disjoint band form of a union of rectangles: for each stretch between
// two rectangle edges, the merged x spans of the rectangles covering it;
// stretches with equal spans that touch are joined.
std::vector<RECTL> bands_of(const std::vector<RECTL>& input) {
  std::vector<RECTL> in;
  for (const RECTL& r : input) {
    if (r.left < r.right && r.top < r.bottom) in.push_back(r);
  }
  // Rectangles by top, so that each stretch looks only at those over it.
  std::sort(in.begin(), in.end(), [](const RECTL& a, const RECTL& b) { return a.top < b.top; });
  std::vector<RECTL> active;
  std::size_t next_in = 0;
  std::vector<LONG> ys;
  for (const RECTL& r : in) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECTL> out;
  std::vector<Span> previous;
  std::size_t previous_first = 0;
  LONG previous_bottom = 0;
  std::vector<Span> spans;
  for (std::size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y0 = ys[i], y1 = ys[i + 1];
    spans.clear();
    active.erase(std::remove_if(active.begin(), active.end(),
                                [&](const RECTL& r) { return r.bottom <= y0; }),
                 active.end());
    while (next_in < in.size() && in[next_in].top <= y0) active.push_back(in[next_in++]);
    for (const RECTL& r : active) spans.push_back(Span{r.left, r.right});
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> merged;
    for (const Span& s : spans) {
      if (!merged.empty() && s.left <= merged.back().right) {
        merged.back().right = std::max(merged.back().right, s.right);
      } else {
        merged.push_back(s);
      }
    }
    if (merged.empty()) {
      previous.clear();
      continue;
    }
    if (merged == previous && previous_bottom == y0) {
      for (std::size_t k = previous_first; k < out.size(); ++k) out[k].bottom = y1;
    } else {
      previous_first = out.size();
      for (const Span& s : merged) out.push_back(RECTL{s.left, y0, s.right, y1});
      previous = merged;
    }
    previous_bottom = y1;
  }
  return out;
}

// Whether rectangles are already what bands_of makes of them: non-empty,
// in bands top to bottom (each band's rectangles sharing its top and bottom,
// left to right and apart), bands apart or touching with other spans. The
// engine's regions come in this form; it is kept as it is.
bool in_band_form(const std::vector<RECTL>& rects) {
  // Bands [previous, band) and [band, end) touching with the same spans
  // would be one band.
  auto joinable = [&](std::size_t previous, std::size_t band, std::size_t end) {
    return rects[previous].bottom == rects[band].top && band - previous == end - band &&
           std::equal(rects.begin() + std::ptrdiff_t(previous),
                      rects.begin() + std::ptrdiff_t(band), rects.begin() + std::ptrdiff_t(band),
                      [](const RECTL& a, const RECTL& b) {
                        return a.left == b.left && a.right == b.right;
                      });
  };
  std::size_t previous = 0, band = 0;  // the first rectangles of the last two bands
  for (std::size_t i = 0; i < rects.size(); ++i) {
    const RECTL& r = rects[i];
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (i == band) continue;
    const RECTL& first = rects[band];
    if (r.top == first.top && r.bottom == first.bottom) {
      if (r.left <= rects[i - 1].right) return false;
      continue;
    }
    if (r.top < first.bottom || (band > 0 && joinable(previous, band, i))) return false;
    previous = band;
    band = i;
  }
  return band == 0 || !joinable(previous, band, rects.size());
}

}  // namespace

EngClip::EngClip() : CLIPOBJ{} {}

EngClip::~EngClip() { live_clips().remove(this); }

EngClip* EngClip::from(CLIPOBJ* clip) {
  return clip != nullptr && live_clips().contains(clip) ? static_cast<EngClip*>(clip) : nullptr;
}

void EngClip::set_region(std::vector<RECTL> rects) {
  rects_ = std::move(rects);
  RECTL b{0, 0, 0, 0};
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const RECTL& r = rects_[i];
    if (i == 0) {
      b = r;
    } else {
      b.left = std::min(b.left, r.left);
      b.top = std::min(b.top, r.top);
      b.right = std::max(b.right, r.right);
      b.bottom = std::max(b.bottom, r.bottom);
    }
  }
  rclBounds = b;
  iDComplexity = rects_.size() <= 1 ? DC_RECT : DC_COMPLEX;
  iFComplexity = rects_.size() <= 1 ? FC_RECT : rects_.size() <= 4 ? FC_RECT4 : FC_COMPLEX;
  iMode = TC_RECTANGLES;
}

std::unique_ptr<EngClip> EngClip::create(const std::vector<RECTL>& rectangles) {
  try {
    if (rectangles.size() > kMaxClipRectangles) return nullptr;
    std::unique_ptr<EngClip> c(new EngClip);
    c->set_region(in_band_form(rectangles) ? rectangles : bands_of(rectangles));
    if (!live_clips().add(c.get())) return nullptr;
    return c;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<EngClip> EngClip::create_trivial(const RECTL& bounds) {
  try {
    std::unique_ptr<EngClip> c(new EngClip);
    c->set_region({bounds});
    c->iDComplexity = DC_TRIVIAL;
    if (!live_clips().add(c.get())) return nullptr;
    return c;
  } catch (...) {
    return nullptr;
  }
}

std::vector<RECTL> EngClip::walk_rectangles() const {
  if (iDComplexity == DC_COMPLEX) return rects_;
  // Drivers may set the bounds of a clip they made themselves.
  const RECTL& b = rclBounds;
  if (b.left < b.right && b.top < b.bottom) return {b};
  return {};
}

ULONG EngClip::enum_start(ULONG direction, ULONG limit) {
  order_ = walk_rectangles();
  next_ = 0;
  started_ = true;
  if (direction == CD_LEFTDOWN || direction == CD_LEFTUP || direction == CD_RIGHTUP) {
    // Bands top to bottom, each band's rectangles left to right: reverse the
    // rows, the rectangles within a row, or both.
    std::vector<RECTL> out;
    out.reserve(order_.size());
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first, last) of each band
    for (std::size_t i = 0; i < order_.size();) {
      std::size_t j = i;
      while (j < order_.size() && order_[j].top == order_[i].top) ++j;
      rows.emplace_back(i, j);
      i = j;
    }
    bool up = direction == CD_RIGHTUP || direction == CD_LEFTUP;
    bool left = direction == CD_LEFTDOWN || direction == CD_LEFTUP;
    if (up) std::reverse(rows.begin(), rows.end());
    for (auto [first, last] : rows) {
      if (left) {
        for (std::size_t k = last; k > first; --k) out.push_back(order_[k - 1]);
      } else {
        for (std::size_t k = first; k < last; ++k) out.push_back(order_[k]);
      }
    }
    order_ = std::move(out);
  }
  ULONG count = static_cast<ULONG>(order_.size());
  return limit != 0 && count > limit ? 0xFFFFFFFF : count;
}

bool EngClip::enumerate(ULONG bytes, ULONG* out) {
  if (!started_) enum_start(CD_RIGHTDOWN, 0);
  if (out == nullptr || bytes < sizeof(ULONG)) return false;
  std::size_t room = (bytes - sizeof(ULONG)) / sizeof(RECTL);
  std::size_t n = std::min(room, order_.size() - next_);
  auto* e = reinterpret_cast<ENUMRECTS*>(out);
  e->c = static_cast<ULONG>(n);
  RECTL* dst = reinterpret_cast<RECTL*>(reinterpret_cast<BYTE*>(out) + offsetof(ENUMRECTS, arcl));
  std::copy(order_.begin() + next_, order_.begin() + next_ + n, dst);
  next_ += n;
  // A buffer without room for one rectangle ends the enumeration rather
  // than asking the caller to come back forever.
  return room != 0 && next_ < order_.size();
}

}  // namespace platform::gdi

using platform::gdi::EngClip;

extern "C" CLIPOBJ* EngCreateClip() { return EngClip::create_trivial(RECTL{0, 0, 0, 0}).release(); }

extern "C" void EngDeleteClip(CLIPOBJ* clip) { delete EngClip::from(clip); }

extern "C" ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL, ULONG type, ULONG direction, ULONG limit) {
  try {
    EngClip* c = EngClip::from(clip);
    if (c == nullptr || type != CT_RECTANGLES || direction > CD_ANY) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0xFFFFFFFF;
    }
    return c->enum_start(direction, limit);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0xFFFFFFFF;
  }
}

extern "C" BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG bytes, ULONG* out) {
  try {
    EngClip* c = EngClip::from(clip);
    if (c == nullptr) {
      if (out != nullptr && bytes >= sizeof(ULONG)) *out = 0;
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return c->enumerate(bytes, out) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* clip) {
  try {
    EngClip* c = EngClip::from(clip);
    if (c == nullptr) return nullptr;
    std::vector<RECTL> rects =
        c->iDComplexity == DC_COMPLEX ? c->rectangles() : std::vector<RECTL>{c->rclBounds};
    constexpr LONG kLimit = (1 << 27) - 1;  // 28.4 points hold 27 bits of pixels
    std::unique_ptr<platform::gdi::EngPath> path(new platform::gdi::EngPath);
    for (const RECTL& r : rects) {
      if (r.left >= r.right || r.top >= r.bottom) continue;
      if (r.left < -kLimit || r.top < -kLimit || r.right > kLimit || r.bottom > kLimit) {
        return nullptr;
      }
      // Each rectangle one closed figure: rectangles are disjoint, so the
      // alternate rule fills each pixel of the region once.
      POINTFIX start{r.left * 16, r.top * 16};
      POINTFIX rest[3] = {
          {r.right * 16, r.top * 16}, {r.right * 16, r.bottom * 16}, {r.left * 16, r.bottom * 16}};
      if (!path->move_to(start) || !path->lines_to(rest, 3) || !path->close_figure()) {
        return nullptr;
      }
    }
    return path.release();
  } catch (...) {
    return nullptr;
  }
}
