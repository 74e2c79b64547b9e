/*
 * Manages the buffers of N-bit run lines and repairs runs as they are read. Owned buffers come
 * from `new_runs` with one record beyond the capacity, the slot `terminate` writes to. `owns_`
 * decides whether a buffer may be grown or freed here.
 */
#include "raster/codec/RstRLELineN.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

// Null when the record count passes 32 bits or memory runs out. Each record starts as a
// terminator, so unused slots end a walk.
RstRLERunN* new_runs(uint64_t records) {
  if (records > UINT32_MAX) return nullptr;
  RstRLERunN* runs = new (std::nothrow) RstRLERunN[records];
  if (!runs) return nullptr;
  for (uint64_t i = 0; i < records; ++i) runs[i] = RstRLERunN{{0, 0, 0, 0}, -1, -1};
  return runs;
}

}  // namespace

RstRLELineN::RstRLELineN(uint32_t capacity)
    : capacity_(capacity), count_(0), owns_(true), runs_(new_runs(uint64_t{capacity} + 1)) {
  if (!runs_) capacity_ = 0;
}

// The count is held to the capacity, so that the terminator slot stays within the caller's buffer.
RstRLELineN::RstRLELineN(RstRLERunN* runs, uint32_t capacity, uint32_t count)
    : capacity_(capacity), count_(count < capacity ? count : capacity), owns_(false), runs_(runs) {}

RstRLELineN::~RstRLELineN() {
  if (owns_) delete[] runs_;
}

bool RstRLELineN::new_buf(uint32_t capacity) {
  // Allocated before the old buffer is freed, so a failure leaves the line as it was.
  RstRLERunN* runs = new_runs(uint64_t{capacity} + 1);
  if (!runs) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRLELineN::new_buf()");
    return false;
  }
  if (owns_) delete[] runs_;
  runs_ = runs;
  owns_ = true;
  capacity_ = capacity;
  clear();
  return true;
}

bool RstRLELineN::expand_buf() {
  if (!owns_) return false;
  RstRLERunN* grown = new_runs(uint64_t{capacity_} + kGrowth + 1);
  if (!grown) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRLELineN::expand_buf()");
    return false;
  }
  // A line without a buffer has nothing to copy; this is how its first append gets one.
  if (runs_) std::memcpy(grown, runs_, uint64_t{count_} * sizeof(RstRLERunN));
  delete[] runs_;
  runs_ = grown;
  capacity_ += kGrowth;
  return true;
}

bool RstRLELineN::next_checked(RstRLERunN& run, uint32_t width) {
  while (next(run)) {
    int64_t first = run.first;
    int64_t last = run.last;
    if (last < first || first >= width) {
      mended_ = true;
      continue;
    }
    if (last >= width) {
      mended_ = true;
      last = int64_t{width} - 1;
    }
    // After 0..5, `end_` is 6: a run 3..8 becomes 6..8, and a run 1..2 is dropped.
    if (first < end_) {
      mended_ = true;
      if (last < end_) continue;
      first = end_;
    }
    run.first = static_cast<int32_t>(first);
    run.last = static_cast<int32_t>(last);
    end_ = last + 1;
    return true;
  }
  return false;
}
