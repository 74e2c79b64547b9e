/*
 * Walks the input runs while `next` holds the first pixel not yet covered, and writes each gap
 * before a run, then the tail and the terminator; for last pixel 9, {2, 3}, {6, 9} gives {0, 1},
 * {4, 5}, {-1, -1}, 24 bytes.
 */
#include "raster/pixelops/RunLengthComplement.h"

#include <algorithm>
#include <cstring>

namespace {

struct RunWriter {
  std::uint8_t* out;
  std::size_t capacity;
  std::size_t used = 0;

  bool put(std::int32_t first, std::int32_t last) {
    if (capacity - used < 8) return false;
    const std::int32_t pair[2] = {first, last};
    std::memcpy(out + used, pair, 8);
    used += 8;
    return true;
  }
};

}  // namespace

std::size_t RunLengthComplement::run(const std::uint8_t* in, std::size_t in_bytes,
                                     std::int32_t last_pixel, std::uint8_t* out,
                                     std::size_t out_capacity) {
  RunWriter w{out, out_capacity};
  // 64 bits wide because last + 1 would overflow 32 bits for the largest `last`.
  std::int64_t next = 0;
  for (std::size_t at = 0; at + 8 <= in_bytes; at += 8) {
    std::int32_t pair[2];
    std::memcpy(pair, in + at, 8);
    const std::int64_t first = pair[0];
    const std::int64_t last = pair[1];
    if (first < 0) break;  // the terminator
    if (last < first) continue;
    if (first > last_pixel) break;
    if (first > next &&
        !w.put(static_cast<std::int32_t>(next), static_cast<std::int32_t>(first - 1))) {
      return 0;
    }
    // The maximum keeps a run inside an earlier one from moving `next` back.
    next = std::max(next, last + 1);
  }
  if (next <= last_pixel && !w.put(static_cast<std::int32_t>(next), last_pixel)) return 0;
  if (!w.put(-1, -1)) return 0;
  return w.used;
}
