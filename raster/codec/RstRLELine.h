// The run-length line form of 1-bit lines (encode type 15): each line is the
// list of its runs of set (black) pixels, pairs of native int32 {first, last}
// (inclusive) in ascending order, ended by the pair {-1, -1}. A line of width
// w holds at most ceil(w / 2) runs when a clear pixel separates them;
// `rle_line_bytes` gives the buffer size for that many runs and the
// terminator.
//
// `RstRLELine` is a cursor over one such list in a buffer it does not own.
#pragma once

#include <cstdint>

// Bytes of a run-list buffer for a line of `width` pixels:
// (floor((width + 1) / 2) + 1) x 8, in 64 bits so that no width overflows.
inline constexpr uint64_t rle_line_bytes(uint64_t width) { return ((width + 1) / 2 + 1) * 8; }

// The terminator value of a run list.
inline constexpr int32_t kRLEEnd = -1;

class RstRLELine {
 public:
  // A cursor over `runs` holding `size` valid bytes (0: unknown, the
  // terminator alone ends the walk). `capacity` is the buffer size in bytes
  // when known (0: unknown), checked by `copy_from`.
  RstRLELine(int32_t* runs = nullptr, uint32_t size = 0, uint32_t capacity = 0)
      : runs_(runs), cursor_(0), size_(size), capacity_(capacity) {}
  virtual ~RstRLELine();

  // Takes over `other`'s cursor and size and copies its `size` bytes into
  // this line's own buffer. Refused (false, nothing changed) when this
  // line's capacity is known and too small, or a buffer is missing.
  virtual bool copy_from(const RstRLELine& other);

  // Rewrites this line from its start as the union of `a` and `b`, each read
  // from its cursor to its terminator (the cursors end there): runs of either
  // that overlap or touch come out as one run, also once one operand has run
  // out, so the result is in the line form. The target is a third line.
  // False, after reporting -2 "RstRLELine::assign_or()", when this line's
  // capacity is unknown (0) or cannot hold the result; the line then holds
  // the runs that fit and the terminator (nothing when not even that fits).
  bool assign_or(RstRLELine& a, RstRLELine& b);
  // The same with the intersection; the cursor of the operand not run out
  // stands at its first run not used. Reports as "RstRLELine::assign_and()".
  bool assign_and(RstRLELine& a, RstRLELine& b);

  // Reads the pair at the cursor and moves past it. False at the terminator
  // or at the end of `size` (the cursor then stays).
  bool next(int32_t& first, int32_t& last) {
    if (size_ != 0 && cursor_ + 8 > size_) return false;
    const int32_t* p = runs_ + cursor_ / 4;
    if (p[0] < 0) return false;
    first = p[0];
    last = p[1];
    cursor_ += 8;
    return true;
  }

  void rewind() { cursor_ = 0; }
  void set(int32_t* runs, uint32_t size, uint32_t capacity = 0) {
    runs_ = runs;
    cursor_ = 0;
    size_ = size;
    capacity_ = capacity;
  }

  int32_t* runs() const { return runs_; }
  uint32_t cursor() const { return cursor_; }
  uint32_t size() const { return size_; }
  uint32_t capacity() const { return capacity_; }

 protected:
  // Output of the set operations: appends a run while there is room for it
  // and the terminator; false when there is not.
  class Writer;

  int32_t* runs_;
  uint32_t cursor_;  // byte offset of the next pair
  uint32_t size_;    // valid bytes, 0 when unknown
  uint32_t capacity_;
};
