#include "raster/codec/RstRunListReader.h"

bool RstRunListReader::fetch() {
  while (index_ < pairs_) {
    const int64_t first = runs_[2 * index_];
    int64_t last = runs_[2 * index_ + 1];
    if (first < 0) {
      pairs_ = index_;  // the terminator
      return false;
    }
    ++index_;
    if (last < first || first >= width_) {
      mended_ = true;
      continue;
    }
    if (last >= width_) {
      mended_ = true;
      last = width_ - 1;
    }
    pending_first_ = first;
    pending_last_ = last;
    has_pending_ = true;
    return true;
  }
  return false;
}

bool RstRunListReader::next(int32_t& first, int32_t& last) {
  if (!has_pending_ && !fetch()) return false;
  has_pending_ = false;
  // The run held starts beyond the last run handed out plus one clear pixel,
  // as every run that touched that one was joined into it.
  const int64_t a = pending_first_;
  int64_t b = pending_last_;
  // Join every following run that touches or overlaps this one; a run left
  // of it ends inside it and is taken in (dropped) the same way.
  while (fetch()) {
    has_pending_ = false;
    if (pending_first_ > b + 1) {
      has_pending_ = true;
      break;
    }
    if (pending_first_ <= b) mended_ = true;
    if (pending_last_ > b) b = pending_last_;
  }
  first = static_cast<int32_t>(a);
  last = static_cast<int32_t>(b);
  return true;
}
