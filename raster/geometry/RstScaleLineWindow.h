// The window of consecutive source lines that the cubic, quadratic and
// mask-guided scalers slide down an image. Lines are numbered in padded
// numbering: source line v is index v + lead, the indices above the first
// line stand for copies of it and those below the last for copies of the
// last. The window holds `slots` consecutive indices; moving it down rotates
// the buffers that stay to the front (no copying) and fills the new ones in
// order: a source line not taken yet is read (after skipping the lines in
// between), an edge copy repeats the line before it. Every source line is
// read at most once and never one outside the image.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "raster/core/RstRead.h"

class RstScaleLineWindow {
 public:
  static constexpr uint32_t kMaxSlots = 4;

  // Makes `slots` (2 to 4) buffers of `slot_bytes` each for a source of
  // `height` (at least 1) lines whose line 0 is index `lead`; false when
  // memory is short (the caller reports).
  bool allocate(uint32_t slots, uint32_t slot_bytes, uint32_t lead, uint32_t height) {
    block_.reset(new (std::nothrow) uint8_t[size_t{slots} * slot_bytes]);
    if (!block_) return false;
    count_ = slots;
    bytes_ = slot_bytes;
    lead_ = lead;
    height_ = height;
    for (uint32_t i = 0; i < slots; ++i) slots_[i] = block_.get() + size_t{i} * slot_bytes;
    clear();
    return true;
  }

  bool allocated() const { return block_ != nullptr; }

  // Forgets every line, for a source that starts again at line 0.
  void clear() {
    end_ = 0;
    read_ = 0;
    broken_ = false;
  }

  // The window's buffers, top line first.
  uint8_t* const* lines() const { return slots_.data(); }
  uint8_t* line(uint32_t i) const { return slots_[i]; }

  // Moves the window so that its top line is index `first`; `fetch(buffer)`
  // reads the next source line into a buffer and `skip(n)` passes over n
  // source lines, each true when it succeeds. The window only moves down (a
  // position above the current top is an error). False, and every later
  // move false until clear(), when the input fails.
  template <class Fetch, class Skip>
  bool move_to(int64_t first, Fetch&& fetch, Skip&& skip) {
    if (broken_) return false;
    const int64_t end = first + count_;
    if (end <= end_) return end == end_;
    const int64_t k = end - end_;
    uint32_t from = 0;
    int64_t index = first;
    if (k < count_) {
      std::rotate(slots_.begin(), slots_.begin() + k, slots_.begin() + count_);
      from = count_ - static_cast<uint32_t>(k);
      index = end_;
    }
    for (uint32_t i = from; i < count_; ++i, ++index) {
      const auto v = static_cast<uint32_t>(std::clamp<int64_t>(index - lead_, 0, height_ - 1));
      if (v >= read_) {
        if (v > read_ && !skip(v - read_)) return fail();
        read_ = v;
        if (!fetch(slots_[i])) return fail();
        read_ = v + 1;
      } else {
        // An edge copy: the line before it holds the same source line.
        std::memcpy(slots_[i], slots_[(i + count_ - 1) % count_], bytes_);
      }
    }
    end_ = end;
    return true;
  }

  // move_to over one input whose lines fill a whole buffer each.
  bool move_to(int64_t first, RstRead* input) {
    return move_to(
        first, [&](uint8_t* buffer) { return input->read(buffer) == bytes_; },
        [&](uint32_t n) { return input->skip(n) == n; });
  }

 private:
  bool fail() {
    broken_ = true;
    return false;
  }

  std::unique_ptr<uint8_t[]> block_;
  std::array<uint8_t*, kMaxSlots> slots_{};
  uint32_t count_ = 0;
  uint32_t bytes_ = 0;
  uint32_t lead_ = 0;
  uint32_t height_ = 1;
  int64_t end_ = 0;    // index one past the bottom line
  uint32_t read_ = 0;  // source lines taken from the input
  bool broken_ = false;
};
