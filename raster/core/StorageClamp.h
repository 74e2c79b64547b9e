// Overflow-free position arithmetic shared by the storages.
#pragma once

#include <cstdint>

// The target of a move by n from position, clamped to lo..hi (lo <= position
// <= hi is not required; the result always lies in lo..hi).
inline int64_t rst_clamp_target(int64_t position, int64_t n, int64_t lo, int64_t hi) {
  int64_t target = 0;
  if (__builtin_add_overflow(position, n, &target)) target = n < 0 ? lo : hi;
  if (target < lo) return lo;
  if (target > hi) return hi;
  return target;
}

// Moves `position` by n within 0..size and returns the distance moved.
inline int64_t rst_move_position(int64_t& position, int64_t n, int64_t size) {
  const int64_t target = rst_clamp_target(position, n, 0, size);
  const int64_t moved = target - position;
  position = target;
  return moved;
}
