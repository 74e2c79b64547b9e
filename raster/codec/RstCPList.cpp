#include "raster/codec/RstCPList.h"

RstCPList::~RstCPList() = default;

void RstCPList::find_b1_b2(int32_t a0, bool black, int32_t& b1, int32_t& b2) {
  int32_t first = 0;
  int32_t last = 0;
  // Step back while the previous run still ends at or right of a0 (a0 moved
  // left), then forward past runs that end left of a0.
  while (run_index_ > 0 && run(run_index_ - 1, first, last) && last >= a0) --run_index_;
  bool have = run(run_index_, first, last);
  while (have && last < a0) {
    ++run_index_;
    have = run(run_index_, first, last);
  }
  edge_ = have ? last : static_cast<int32_t>(width_);
  const int32_t width = static_cast<int32_t>(width_);
  if (!have) {
    b1 = b2 = width;
    return;
  }
  if (black) {
    // The change to white ending this run, then the start of the next run.
    b1 = clamp(static_cast<int64_t>(last) + 1);
    int32_t next_first = 0;
    int32_t next_last = 0;
    b2 = run(run_index_ + 1, next_first, next_last) ? clamp(next_first) : width;
    return;
  }
  // Colour white: the first run starting right of a0. When a0 lies inside
  // this run, that is the next run.
  if (first <= a0) {
    if (!run(run_index_ + 1, first, last)) {
      b1 = b2 = width;
      return;
    }
  }
  b1 = clamp(first);
  b2 = clamp(static_cast<int64_t>(last) + 1);
}
