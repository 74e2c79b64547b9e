// The N-bit run-length line form (encode type 16): one sample per pixel of 8,
// 16 or 32 bits, each line a list of 12-byte run records {value, first, last}
// in ascending order of position, ended by a terminator record {0, -1, -1}.
// The value sits in the first 1, 2 or 4 bytes of its 4-byte word. A line of n
// runs takes 12 x (n + 1) bytes; a node producing such lines for width w
// announces 12 x (w + 1) bytes, one run per pixel plus the terminator.
// Records are in the machine's own byte order: the form only passes between
// nodes in memory.
//
// `RstRLELineN` is one such line in memory, over a buffer of its own (which
// it can grow) or over a caller's buffer (which it cannot).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

struct RstRLERunN {
  uint8_t value[4];  // the sample in the first 1, 2 or 4 bytes
  int32_t first;     // first pixel of the run
  int32_t last;      // last pixel of the run (included)

  // A record of `value` (its type's width) over first .. last.
  template <class T>
  static RstRLERunN make(T value, int32_t first, int32_t last) {
    RstRLERunN r{};
    r.set<T>(value);
    r.first = first;
    r.last = last;
    return r;
  }

  template <class T>
  T get() const {
    T v;
    std::memcpy(&v, value, sizeof v);
    return v;
  }
  template <class T>
  void set(T v) {
    std::memset(value, 0, sizeof value);
    std::memcpy(value, &v, sizeof v);
  }
};
static_assert(sizeof(RstRLERunN) == 12, "an N-bit run record is 12 bytes");

// Bytes of an N-bit run-length line of `width` pixels: 12 x (width + 1), in 64
// bits so that no width overflows.
inline constexpr uint64_t rle_line_n_bytes(uint64_t width) { return (width + 1) * 12; }

class RstRLELineN {
 public:
  // Runs grown by each expand_buf.
  static constexpr uint32_t kGrowth = 128;

  // An owned line without a buffer yet (capacity 0): new_buf or the first
  // append gives it one. Lets a whole array of lines be made at once.
  RstRLELineN() : capacity_(0), count_(0), owns_(true), runs_(nullptr) {}
  // An owned line with room for `capacity` runs; check runs() for null (the
  // allocation failed, capacity is then 0).
  explicit RstRLELineN(uint32_t capacity);
  // A view of a caller's buffer of `capacity` + 1 records holding `count`
  // runs; it neither grows nor frees the buffer.
  RstRLELineN(RstRLERunN* runs, uint32_t capacity, uint32_t count);
  ~RstRLELineN();
  RstRLELineN(const RstRLELineN&) = delete;
  RstRLELineN& operator=(const RstRLELineN&) = delete;

  // Gives the line a new owned buffer of `capacity` runs and the terminator
  // slot, every record {?, -1, -1}, and empties it (a buffer it owned before
  // is freed). False, the line unchanged, when the allocation fails (-1
  // "RstRLELineN::new_buf()").
  bool new_buf(uint32_t capacity);

  // Grows an owned line by kGrowth runs, keeping its runs. False, the line
  // unchanged, for a view (no report) or when the allocation fails (-1
  // "RstRLELineN::expand_buf()").
  bool expand_buf();

  // The next run from the read position; false at the terminator or after
  // count runs.
  bool next(RstRLERunN& run) {
    if (read_position_ >= count_ || !runs_ || runs_[read_position_].first < 0) return false;
    run = runs_[read_position_++];
    return true;
  }
  // The next run made sound for a line of `width` pixels: a run that starts
  // beyond the line or ends before it starts is dropped, a run past the line
  // is clamped, the part of a run that overlaps an earlier one is cut off (a
  // run wholly behind an earlier one is dropped). Any repair sets mended().
  bool next_checked(RstRLERunN& run, uint32_t width);
  bool mended() const { return mended_; }

  // Appends a run; false when the line is full and cannot grow.
  bool append(const RstRLERunN& run) {
    if ((count_ >= capacity_ || !runs_) && !expand_buf()) return false;
    runs_[count_++] = run;
    return true;
  }
  // Writes the terminator after the runs, its value of T's width zero, and
  // returns the bytes of the line including it (0 for a line without buffer).
  template <class T>
  uint32_t terminate() {
    if (!runs_) return 0;
    RstRLERunN& end = runs_[count_];
    end.set<T>(0);
    end.first = -1;
    end.last = -1;
    return (count_ + 1) * 12;
  }
  // Sequential reading starts again at the first run.
  void rewind() { read_position_ = 0; }
  void clear() {
    count_ = 0;
    read_position_ = 0;
    end_ = 0;
    mended_ = false;
  }

  uint32_t capacity() const { return capacity_; }
  uint32_t count() const { return count_; }
  uint32_t read_position() const { return read_position_; }
  bool owns() const { return owns_; }
  RstRLERunN* runs() const { return runs_; }

 private:
  uint32_t capacity_;
  uint32_t count_;
  uint32_t read_position_ = 0;
  bool owns_;
  RstRLERunN* runs_;
  int64_t end_ = 0;  // last + 1 of the last run next_checked handed out
  bool mended_ = false;
};
