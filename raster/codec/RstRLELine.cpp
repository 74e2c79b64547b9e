/*
 * Copies run lists and merges two of them into a third by union or intersection. Both set
 * operations walk their operands once in ascending order with `next`, holding one pending run of
 * each, and send results through `Writer`. The writer keeps room for the terminator, so a result
 * that does not fit still leaves a closed list.
 */
#include "raster/codec/RstRLELine.h"

#include <cstring>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRLELine::~RstRLELine() = default;

bool RstRLELine::copy_from(const RstRLELine& other) {
  if (this == &other) return true;
  if (other.size_ > 0 && (runs_ == nullptr || other.runs_ == nullptr)) return false;
  // A capacity of 0 means unknown and skips this check.
  if (capacity_ != 0 && other.size_ > capacity_) return false;
  // memmove, because the two lines may view overlapping memory.
  if (other.size_ > 0) std::memmove(runs_, other.runs_, other.size_);
  cursor_ = other.cursor_;
  size_ = other.size_;
  return true;
}

namespace {
constexpr const char* kAssignOr = "RstRLELine::assign_or()";
constexpr const char* kAssignAnd = "RstRLELine::assign_and()";
}  // namespace

// Room is counted in 8-byte pairs less one for the terminator: 24 bytes hold two runs, 8 bytes
// hold none but can still be closed. Construction resets the target's cursor and size, which is
// why the target must not be an operand.
class RstRLELine::Writer {
 public:
  explicit Writer(RstRLELine& target)
      : target_(target), room_(target.capacity_ >= 8 ? target.capacity_ / 8 - 1 : 0) {
    target.cursor_ = 0;
    target.size_ = 0;
  }

  // False when the target has no capacity, not even for the terminator.
  bool usable() const { return target_.capacity_ >= 8 && target_.runs_ != nullptr; }

  bool put(int64_t first, int64_t last) {
    if (count_ >= room_) return false;
    target_.runs_[2 * count_] = static_cast<int32_t>(first);
    target_.runs_[2 * count_ + 1] = static_cast<int32_t>(last);
    ++count_;
    return true;
  }

  // Needs a usable target. The size includes the terminator, so two runs give 24 bytes.
  void finish() {
    target_.runs_[2 * count_] = kRLEEnd;
    target_.runs_[2 * count_ + 1] = kRLEEnd;
    target_.size_ = (count_ + 1) * 8;
  }

 private:
  RstRLELine& target_;
  uint32_t room_;  // runs besides the terminator
  uint32_t count_ = 0;
};

bool RstRLELine::assign_or(RstRLELine& a, RstRLELine& b) {
  Writer out(*this);
  if (!out.usable()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kAssignOr);
    return false;
  }
  int32_t fa = 0, la = 0, fb = 0, lb = 0;
  bool has_a = a.next(fa, la);
  bool has_b = b.next(fb, lb);
  bool open = false;  // a merged run is being built
  // 64 bits, so that `last + 1` cannot overflow at the largest int32.
  int64_t first = 0, last = 0;
  bool ok = true;
  while (has_a || has_b) {
    // The pending run that starts first; on a tie, a's.
    const bool take_a = has_a && (!has_b || fa <= fb);
    const int64_t f = take_a ? fa : fb;
    const int64_t l = take_a ? la : lb;
    if (take_a) {
      has_a = a.next(fa, la);
    } else {
      has_b = b.next(fb, lb);
    }
    // With `last` at 4, a run starting at 5 touches and is joined, while one starting at 6 begins
    // a new run.
    if (open && f <= last + 1) {
      if (l > last) last = l;
      continue;
    }
    if (open && !(ok = out.put(first, last))) break;
    first = f;
    last = l;
    open = true;
  }
  // The loop writes a run only when a later one is apart from it, so the final run is still open
  // here.
  if (ok && open) ok = out.put(first, last);
  out.finish();
  if (!ok) rst_report(RST_STATUS_BAD_ARGUMENT, kAssignOr);
  return ok;
}

bool RstRLELine::assign_and(RstRLELine& a, RstRLELine& b) {
  Writer out(*this);
  if (!out.usable()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kAssignAnd);
    return false;
  }
  int32_t fa = 0, la = 0, fb = 0, lb = 0;
  bool has_a = a.next(fa, la);
  bool has_b = b.next(fb, lb);
  bool ok = true;
  while (has_a && has_b) {
    const int32_t f = fa > fb ? fa : fb;
    const int32_t l = la < lb ? la : lb;
    if (f <= l && !(ok = out.put(f, l))) break;
    // The run that ends first can meet nothing further; the other may. For 0..9 against 2..3 and
    // 5..12, the run 0..9 stays pending and yields 2..3, then 5..9.
    const bool step_a = la <= lb;
    const bool step_b = lb <= la;
    if (step_a) has_a = a.next(fa, la);
    if (step_b) has_b = b.next(fb, lb);
  }
  // A run read but not used goes back to its operand.
  if (has_a) a.cursor_ -= 8;
  if (has_b) b.cursor_ -= 8;
  out.finish();
  if (!ok) rst_report(RST_STATUS_BAD_ARGUMENT, kAssignAnd);
  return ok;
}
