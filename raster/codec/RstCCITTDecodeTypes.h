// What the CCITT line decoders share: the result of one line and the writer
// that puts decoded runs into the caller's run-list buffer.
#pragma once

#include <cstdint>

#include "raster/codec/RstRLELine.h"

namespace rst_ccitt_decode {

// Line results. Positive values are delivered lines, the others faults.
inline constexpr int kLineOk = 1;         // line decoded
inline constexpr int kDamaged = 4;        // line damaged; the decoder stands after an EOL
inline constexpr int kBrokenByEOL = 201;  // line broken off by an EOL; the decoder stands after it
inline constexpr int kEndMarker = 202;    // RTC or EOFB found: every further line is white
inline constexpr int kBadCode = -4;       // bad code, or a run or position beyond the line
inline constexpr int kEndOfData = -11;    // the coded data ended inside the line
inline constexpr int kEOLInLine = -201;   // EOL-like bits where a code was expected

}  // namespace rst_ccitt_decode

struct RstCCITTLineResult {
  int status;
  int32_t pixel;  // position that goes with the status in messages
};

// Appends runs {first, last} of set pixels to a run list, joining a run to
// the previous one when they touch. Decoders give runs in ascending order
// inside the line, so joined runs are separated by a clear pixel and a line
// of width w never needs more than (w + 1) / 2 of them: the list always fits
// rle_line_bytes(w). The writer checks the room all the same.
class RstRunListWriter {
 public:
  RstRunListWriter(int32_t* runs, uint64_t capacity_bytes)
      : begin_(runs), p_(runs), limit_(runs + (capacity_bytes / 8 - 1) * 2) {}

  // False (nothing written) when the list is full.
  bool append(int64_t first, int64_t last) {
    if (first == next_) [[unlikely]] {
      p_[-1] = static_cast<int32_t>(last);
      next_ = last + 1;
      return true;
    }
    if (p_ == limit_) return false;
    p_[0] = static_cast<int32_t>(first);
    p_[1] = static_cast<int32_t>(last);
    p_ += 2;
    next_ = last + 1;
    return true;
  }

  // True when n more runs fit whatever they are; append_in_room then needs
  // no test of its own for each.
  bool room(int64_t n) const { return limit_ - p_ >= 2 * n; }
  void append_in_room(int64_t first, int64_t last) {
    if (first == next_) [[unlikely]] {
      p_[-1] = static_cast<int32_t>(last);
    } else {
      p_[0] = static_cast<int32_t>(first);
      p_[1] = static_cast<int32_t>(last);
      p_ += 2;
    }
    next_ = last + 1;
  }

  // True when the room left holds any line of the width, its runs kept
  // apart (as an empty list of rle_line_bytes(width) does).
  bool holds_line(uint64_t width) const {
    return static_cast<uint64_t>(limit_ - p_) / 2 >= (width + 1) / 2;
  }

  // Appends a run that starts two pixels or more after the last one ends,
  // in a list that holds the line: no test.
  void append_apart(int64_t first, int64_t last) {
    p_[0] = static_cast<int32_t>(first);
    p_[1] = static_cast<int32_t>(last);
    p_ += 2;
    next_ = last + 1;
  }

  // Where a run that starts at `first` begins: when it touches the last
  // run, that run is taken back out of the list and its first pixel
  // returned, so that the run goes on from there; else `first`.
  int64_t reopen(int64_t first) {
    if (first != next_) return first;
    p_ -= 2;
    const int64_t start = p_[0];
    next_ = p_ == begin_ ? kNone : int64_t{p_[-1]} + 1;
    return start;
  }

  // Writes the terminator; returns the bytes of the list.
  uint32_t finish() {
    p_[0] = kRLEEnd;
    p_[1] = kRLEEnd;
    return static_cast<uint32_t>((p_ - begin_) * 4 + 8);
  }

  // Starts the list again, empty.
  void clear() {
    p_ = begin_;
    next_ = kNone;
  }

 private:
  static constexpr int64_t kNone = INT64_MIN;

  int32_t* begin_;
  int32_t* p_;
  int32_t* limit_;  // last pair slot before the terminator's
  // The pixel after the last run, where a run joining it would start;
  // kNone while the list is empty. Held here so that the join test reads no
  // memory.
  int64_t next_ = kNone;
};
