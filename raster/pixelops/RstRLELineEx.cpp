#include "raster/pixelops/RstRLELineEx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/codec/RstRunListReader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRLELineEx::RstRLELineEx(int32_t* runs, int32_t width, uint32_t length, uint32_t capacity)
    : RstRLELine(runs, length, capacity != 0 ? capacity : length), width_(std::max(width, 0)) {
  if (runs) return;
  const uint64_t bytes = rle_line_bytes(static_cast<uint64_t>(width_));
  owned_.reset(new (std::nothrow) int32_t[bytes / 4]);
  if (!owned_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstRLELineEx::RstRLELineEx()");
    capacity_ = 0;
    size_ = 0;
    return;
  }
  owned_[0] = kRLEEnd;
  owned_[1] = kRLEEnd;
  runs_ = owned_.get();
  capacity_ = static_cast<uint32_t>(bytes);
  size_ = std::min(length, capacity_);
}

RstRLELineEx::~RstRLELineEx() = default;

bool RstRLELineEx::copy_from(const RstRLELineEx& other) {
  if (!RstRLELine::copy_from(other)) return false;
  width_ = other.width_;
  return true;
}

uint64_t RstRLELineEx::readable() const {
  // The length when it is known, else the whole buffer.
  return size_ != 0 ? size_ : capacity_;
}

uint32_t RstRLELineEx::mend(int32_t* runs, uint64_t bytes, uint32_t width) {
  if (bytes < 8) return 0;
  const uint64_t room = bytes / 8 - 1;  // runs besides the terminator
  RstRunListReader reader(runs, bytes, width);
  uint64_t count = 0;
  int32_t first;
  int32_t last;
  // The reader never hands out more runs than it has read pairs, and reads
  // one pair ahead at most, so each write lands on a pair already read.
  while (count < room && reader.next(first, last)) {
    runs[2 * count] = first;
    runs[2 * count + 1] = last;
    ++count;
  }
  runs[2 * count] = kRLEEnd;
  runs[2 * count + 1] = kRLEEnd;
  return static_cast<uint32_t>((count + 1) * 8);
}

void RstRLELineEx::sifht_x(int d) {
  if (d <= -width_ || d >= width_) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstRLELineEx::sifht_x()");
    return;
  }
  if (!runs_ || readable() < 8) return;
  RstRunListReader reader(runs_, readable(), static_cast<uint32_t>(width_));
  const int64_t end = width_ - 1;
  uint64_t count = 0;
  bool open = false;
  int64_t cf = 0;
  int64_t cl = 0;
  int32_t f;
  int32_t l;
  // The mended list never has more runs than the pairs read, and widening
  // only joins runs, so every write lands on a pair already read.
  while (reader.next(f, l)) {
    const int64_t a = std::clamp<int64_t>(int64_t{f} - d, 0, end);
    const int64_t b = std::clamp<int64_t>(int64_t{l} + d, 0, end);
    if (a > b) continue;  // narrowed away
    if (open && a <= cl + 1) {
      cl = std::max(cl, b);
      continue;
    }
    if (open) {
      runs_[2 * count] = static_cast<int32_t>(cf);
      runs_[2 * count + 1] = static_cast<int32_t>(cl);
      ++count;
    }
    cf = a;
    cl = b;
    open = true;
  }
  if (open) {
    runs_[2 * count] = static_cast<int32_t>(cf);
    runs_[2 * count + 1] = static_cast<int32_t>(cl);
    ++count;
  }
  runs_[2 * count] = kRLEEnd;
  runs_[2 * count + 1] = kRLEEnd;
  cursor_ = 0;
  size_ = static_cast<uint32_t>((count + 1) * 8);
}

bool RstRLELineEx::append(RstRLELineEx& other) {
  other.cursor_ = 0;
  if (!runs_ || readable() < 8) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstRLELineEx::append()");
    return false;
  }
  // This line's own runs, mended in place; `count` of them.
  const uint32_t own = mend(runs_, readable(), static_cast<uint32_t>(width_));
  uint64_t count = own / 8 - 1;
  const uint64_t room = capacity_ >= 8 ? capacity_ / 8 - 1 : 0;
  const int64_t shift = width_;
  bool ok = true;
  if (other.runs_ && other.readable() >= 8) {
    RstRunListReader reader(other.runs_, other.readable(), static_cast<uint32_t>(other.width_));
    int32_t f;
    int32_t l;
    bool first_run = true;
    while (reader.next(f, l)) {
      const int64_t a = f + shift;
      const int64_t b = l + shift;
      if (first_run && count > 0 && f == 0 && runs_[2 * count - 1] == width_ - 1) {
        // The runs meet at the seam: one run.
        runs_[2 * count - 1] = static_cast<int32_t>(b);
      } else if (count < room && b <= INT32_MAX) {
        runs_[2 * count] = static_cast<int32_t>(a);
        runs_[2 * count + 1] = static_cast<int32_t>(b);
        ++count;
      } else {
        ok = false;
        break;
      }
      first_run = false;
    }
  }
  if (!ok) {
    // Back to this line's own runs.
    const uint64_t k = own / 8 - 1;
    if (k > 0 && runs_[2 * k - 1] > width_ - 1) runs_[2 * k - 1] = width_ - 1;
    runs_[2 * k] = kRLEEnd;
    runs_[2 * k + 1] = kRLEEnd;
    size_ = own;
    cursor_ = 0;
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstRLELineEx::append()");
    return false;
  }
  runs_[2 * count] = kRLEEnd;
  runs_[2 * count + 1] = kRLEEnd;
  size_ = static_cast<uint32_t>((count + 1) * 8);
  cursor_ = 0;
  width_ = static_cast<int32_t>(std::min<int64_t>(int64_t{width_} + other.width_, INT32_MAX));
  other.cursor_ = 0;
  return true;
}
