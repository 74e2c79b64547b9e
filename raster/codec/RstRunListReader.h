// Checked reader of 1-bit run lists (encode type 15). It walks the pairs of a
// list and hands out runs that are always well formed: inside the line,
// ascending and separated by at least one clear pixel. A list that breaks the
// form is mended on the way: a run that starts beyond the line or ends before
// it starts is dropped, a run reaching past the line is clamped to it,
// touching or overlapping runs are joined into one and a run left of an
// earlier one is dropped. Touching runs are a sound list (the pixels are the
// same); every other repair marks the list as mended.
//
// Every stage that takes run lists from another node reads them through this
// class, so that a malformed list never makes it write outside its line.
#pragma once

#include <cstdint>

class RstRunListReader {
 public:
  // Reads the list in `runs`, at most `bytes` bytes of it (the terminator or
  // the end of the bytes ends it), for a line of `width` pixels.
  RstRunListReader(const int32_t* runs, uint64_t bytes, uint32_t width)
      : at_(runs), end_(runs + bytes / 8 * 2), width_(width) {}

  // The next mended run; false at the end of the list.
  bool next(int32_t& first, int32_t& last);

  // True when a run had to be dropped, clamped or joined with one it overlaps.
  bool mended() const { return mended_; }

 private:
  // Reads the next raw pair that lies in the line (clamped); false at the
  // end of the list.
  bool fetch(int64_t& first, int64_t& last);

  const int32_t* at_;
  const int32_t* end_;
  int64_t width_;
  int64_t pending_first_ = 0;
  int64_t pending_last_ = 0;
  bool has_pending_ = false;
  bool mended_ = false;
};

// Inline: the reader sits in the inner loop of every run-length stage.

inline bool RstRunListReader::fetch(int64_t& first, int64_t& last) {
  while (at_ < end_) {
    first = at_[0];
    last = at_[1];
    if (first < 0) {
      end_ = at_;  // the terminator
      return false;
    }
    at_ += 2;
    // The common case: first <= last < width (the unsigned difference of a
    // reversed run is huge).
    if (first < width_ &&
        static_cast<uint64_t>(last - first) < static_cast<uint64_t>(width_ - first)) {
      return true;
    }
    if (last < first || first >= width_) {
      mended_ = true;
      continue;
    }
    mended_ = true;  // past the line
    last = width_ - 1;
    return true;
  }
  return false;
}

inline bool RstRunListReader::next(int32_t& first, int32_t& last) {
  int64_t a;
  int64_t b;
  if (has_pending_) {
    a = pending_first_;
    b = pending_last_;
    has_pending_ = false;
  } else if (!fetch(a, b)) {
    return false;
  }
  // The run held starts beyond the last run handed out plus one clear pixel,
  // as every run that touched that one was joined into it. Join every
  // following run that touches or overlaps this one; a run left of it ends
  // inside it and is taken in (dropped) the same way.
  int64_t c;
  int64_t d;
  while (fetch(c, d)) {
    if (c > b + 1) {
      pending_first_ = c;
      pending_last_ = d;
      has_pending_ = true;
      break;
    }
    if (c <= b) mended_ = true;
    if (d > b) b = d;
  }
  first = static_cast<int32_t>(a);
  last = static_cast<int32_t>(b);
  return true;
}
