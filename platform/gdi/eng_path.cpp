/*
 * Builds paths and hands them out in batches. Points, runs of one segment kind and subpaths lie in
 * three arrays: move_to opens a subpath, add appends points and extends or starts a run, and
 * close_figure ends it. Enumeration walks these with a cursor stored in the path itself, so a path
 * has one enumeration at a time and enum_start must rewind it for another pass. The C functions
 * look each pointer up in live_paths first and turn failures into FALSE or empty results.
 */
#include "platform/gdi/eng_path.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

LiveObjects<PATHOBJ>& live_paths() {
  static LiveObjects<PATHOBJ> set;
  return set;
}

// Makes room for one more element, growing the array geometrically.
template <typename T>
void room_for_one(std::vector<T>* v) {
  if (v->size() == v->capacity()) v->reserve(std::max<std::size_t>(16, v->capacity() * 2));
}

}  // namespace

FIX fix_of_pixels(double v) {
  // NaN passes through clamp unchanged, and lround has no defined result for it.
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -kMaxPathPixels, kMaxPathPixels);
  // The clamp bounds the product by 2^28, which fits a FIX. 1.5 pixels becomes 24.
  return static_cast<FIX>(std::lround(v * 16));
}

// The whole-pixel flag starts set; note_points can only clear it.
EngPath::EngPath() : PATHOBJ{PO_ALL_INTEGERS, 0} { live_paths().add(this); }

EngPath::~EngPath() { live_paths().remove(this); }

EngPath* EngPath::from(PATHOBJ* path) {
  return path != nullptr && live_paths().contains(path) ? static_cast<EngPath*>(path) : nullptr;
}

bool EngPath::move_to(POINTFIX p) {
  if (point_count_ + 1 > kMaxPathPoints) return false;
  // A start point with no segment is replaced by the next one.
  if (open_ && subpaths_.back().runs == 0) {
    // Dropping the lone start point frees a slot in both arrays, so the reservations below don't
    // allocate in this case.
    point_count_ -= subpaths_.back().count;
    points_.resize(subpaths_.back().first);
    subpaths_.pop_back();
  }
  // Room first, so that a failure leaves the path as it was.
  room_for_one(&points_);
  room_for_one(&subpaths_);
  points_.push_back(p);
  subpaths_.push_back(Subpath{points_.size() - 1, 1, runs_.size(), 0, false});
  open_ = true;
  ++point_count_;
  note_points(&p, 1, false);
  return true;
}

bool EngPath::add(const POINTFIX* points, ULONG count, bool beziers) {
  if (count == 0) return true;
  if (points == nullptr || (beziers && count % 3 != 0)) return false;
  if (subpaths_.empty()) return false;  // no current point
  // The extra one allows for the start point that move_to adds after a closed figure.
  if (point_count_ + count + 1 > kMaxPathPoints) return false;
  if (!open_) {
    // After a closed figure the next segment starts from its start point.
    POINTFIX start = points_[subpaths_.back().first];
    // start is a copy because move_to may reallocate points_.
    if (!move_to(start)) return false;
  }
  Subpath& s = subpaths_.back();
  // Run positions count from the subpath's start point at 0, so a first run begins at 1. Two lines
  // and then 60 curves give the runs [1, 3) and [3, 183).
  const std::size_t begin = s.count;
  // Reserved before the insert, so that points never go in without their run being recorded.
  room_for_one(&runs_);
  points_.insert(points_.end(), points, points + count);
  s.count += count;
  if (s.runs != 0 && runs_.back().beziers == beziers) {
    runs_.back().end = s.count;
  } else {
    runs_.push_back(Run{beziers, begin, s.count});
    ++s.runs;
  }
  point_count_ += count;
  cCurves += beziers ? count / 3 : count;
  note_points(points, count, beziers);
  return true;
}

bool EngPath::lines_to(const POINTFIX* points, ULONG count) { return add(points, count, false); }

bool EngPath::beziers_to(const POINTFIX* points, ULONG count) { return add(points, count, true); }

bool EngPath::close_figure() {
  if (!open_ || subpaths_.back().runs == 0) return false;
  subpaths_.back().closed = true;
  open_ = false;
  return true;
}

void EngPath::note_points(const POINTFIX* points, std::size_t count, bool beziers) {
  if (beziers) fl |= PO_BEZIERS;
  for (std::size_t i = 0; i < count; ++i) {
    // The low four bits are the fraction in 28.4; the OR tests both coordinates at once.
    if (((points[i].x | points[i].y) & 0xF) != 0) fl &= ~PO_ALL_INTEGERS;
  }
}

void EngPath::enum_start() { sub_ = run_ = pos_ = 0; }

// The last batch is returned along with false, so a caller must use data before it looks at the
// result. Calls after that give count 0.
bool EngPath::enumerate(PATHDATA* data) {
  // Skip subpaths without segments (a trailing move).
  while (sub_ < subpaths_.size() && subpaths_[sub_].runs == 0) ++sub_;
  if (sub_ >= subpaths_.size()) {
    *data = PATHDATA{0, 0, nullptr};
    return false;
  }
  const Subpath& s = subpaths_[sub_];
  const Run& r = runs_[s.first_run + run_];
  // After a rewind pos_ is 0, while the first run begins at 1.
  if (pos_ < r.begin) pos_ = r.begin;
  bool first = run_ == 0 && pos_ == r.begin;
  std::size_t start = first ? 0 : pos_;  // the first batch also holds the start point
  std::size_t room = kPathBatchPoints - (first ? 1 : 0);
  // Both 49 and 50 come down to 48, so no curve is split between batches.
  if (r.beziers) room -= room % 3;
  std::size_t take = std::min(room, r.end - pos_);
  data->flags = (first ? PD_BEGINSUBPATH : 0) | (r.beziers ? PD_BEZIERS : 0);
  // Points into the path's own array, so it holds only until the path is changed or deleted.
  data->pptfx = points_.data() + s.first + start;
  data->count = static_cast<ULONG>(pos_ + take - start);
  pos_ += take;
  if (pos_ >= r.end) {
    ++run_;
    if (run_ >= s.runs) {
      data->flags |= PD_ENDSUBPATH | (s.closed ? PD_CLOSEFIGURE : 0);
      ++sub_;
      // The skip that follows keeps a trailing move from being announced as one more batch.
      run_ = pos_ = 0;
      while (sub_ < subpaths_.size() && subpaths_[sub_].runs == 0) ++sub_;
    } else {
      pos_ = runs_[s.first_run + run_].begin;
    }
  }
  return sub_ < subpaths_.size();
}

RECTFX EngPath::bounds() const {
  if (points_.empty()) return RECTFX{0, 0, 0, 0};
  RECTFX b{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
  // Takes in Bézier control points and lone start points too, so the box can be larger than the
  // drawn outline.
  for (const POINTFIX& p : points_) {
    b.xLeft = std::min(b.xLeft, p.x);
    b.yTop = std::min(b.yTop, p.y);
    b.xRight = std::max(b.xRight, p.x);
    b.yBottom = std::max(b.yBottom, p.y);
  }
  return b;
}

}  // namespace platform::gdi

using platform::gdi::EngPath;

extern "C" PATHOBJ* EngCreatePath() {
  auto* p = new (std::nothrow) EngPath;
  if (p == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

// An unknown pointer becomes null, and deleting null does nothing. The delete goes through EngPath
// because PATHOBJ has no virtual destructor.
extern "C" void EngDeletePath(PATHOBJ* path) { delete EngPath::from(path); }

extern "C" BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point) {
  try {
    EngPath* p = EngPath::from(path);
    return p != nullptr && p->move_to(point) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  try {
    EngPath* p = EngPath::from(path);
    return p != nullptr && p->lines_to(points, count) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count) {
  try {
    EngPath* p = EngPath::from(path);
    return p != nullptr && p->beziers_to(points, count) ? TRUE : FALSE;
  } catch (...) {
    return FALSE;
  }
}

extern "C" BOOL PATHOBJ_bCloseFigure(PATHOBJ* path) {
  EngPath* p = EngPath::from(path);
  return p != nullptr && p->close_figure() ? TRUE : FALSE;
}

extern "C" void PATHOBJ_vEnumStart(PATHOBJ* path) {
  if (EngPath* p = EngPath::from(path)) p->enum_start();
}

extern "C" BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data) {
  EngPath* p = EngPath::from(path);
  if (p == nullptr || data == nullptr) {
    // Cleared even for a bad path, so a caller that goes by count sees no points.
    if (data != nullptr) *data = PATHDATA{0, 0, nullptr};
    return FALSE;
  }
  return p->enumerate(data) ? TRUE : FALSE;
}

extern "C" void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds) {
  if (bounds == nullptr) return;
  EngPath* p = EngPath::from(path);
  *bounds = p != nullptr ? p->bounds() : RECTFX{0, 0, 0, 0};
}
