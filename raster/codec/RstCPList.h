// A cursor over a reference line in run-length form that answers the
// changing-element questions of two-dimensional CCITT coding (ITU-T T.4
// section 4.2.1.3.1): for a position a0 and the colour there, b1 is the first
// changing element right of a0 that changes to the opposite colour, b2 the
// next one. A run {first, last} changes to black at `first` and to white at
// `last + 1`; a missing element is the line width.
#pragma once

#include <cstdint>

#include "raster/codec/RstRLELine.h"

class RstCPList : public RstRLELine {
 public:
  // `size` bytes of runs (0: the terminator alone ends the list).
  RstCPList(int32_t* runs, uint32_t size, uint32_t width)
      : RstRLELine(runs, size), run_index_(0), edge_(static_cast<int32_t>(width)), width_(width) {}
  ~RstCPList() override;

  // b1 and b2 for a0 (-1 for the imaginary white element before the line)
  // when the colour at a0 is black (`black`) or white. The cursor moves
  // forward with a0 and steps back when a0 does. Results lie in 0 .. width.
  void find_b1_b2(int32_t a0, bool black, int32_t& b1, int32_t& b2);

  // Back to the first run, as for a new line.
  void restart() {
    run_index_ = 0;
    edge_ = static_cast<int32_t>(width_);
  }

  uint32_t run_index() const { return run_index_; }
  int32_t edge() const { return edge_; }
  uint32_t width() const { return width_; }

 private:
  // Whether run `i` exists; fills its pixels when it does.
  bool run(uint32_t i, int32_t& first, int32_t& last) const {
    if (size_ != 0 && (size_ / 8 == 0 || i >= size_ / 8 - 1)) return false;
    const int32_t* p = runs_ + 2 * static_cast<uint64_t>(i);
    if (p[0] < 0) return false;
    first = p[0];
    last = p[1];
    return true;
  }
  int32_t clamp(int64_t x) const {
    return x > static_cast<int64_t>(width_) ? static_cast<int32_t>(width_)
                                            : static_cast<int32_t>(x < 0 ? 0 : x);
  }

  uint32_t run_index_;  // first run whose last pixel is at or right of a0
  int32_t edge_;        // last pixel of that run, or the width past the list
  uint32_t width_;
};
