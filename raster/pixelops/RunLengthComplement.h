// Engine of the inversion of 1-bit run-length lines. A line is runs of set
// pixels as pairs of signed 32-bit integers {first, last} (both included),
// ascending, ended by {-1, -1}; the complement is the runs of the gaps.
#pragma once

#include <cstddef>
#include <cstdint>

class RunLengthComplement {
 public:
  // Writes the complement of the runs in `in` (at most `in_bytes` bytes, read up
  // to the terminator) for a line whose last pixel is `last_pixel` into `out`,
  // and returns the bytes written (8 per run, 8 for the terminator). Runs that
  // overlap or repeat earlier ones are merged, runs past the line are clipped,
  // so the output is always a well-formed line. Returns 0 when `out_capacity`
  // cannot hold it, which never happens with rle_line_bytes (width) bytes:
  // the complement of a line has at most (width + 1) / 2 runs.
  static std::size_t run(const std::uint8_t* in, std::size_t in_bytes, std::int32_t last_pixel,
                         std::uint8_t* out, std::size_t out_capacity);
};
