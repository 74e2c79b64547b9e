// Splitting pixel lines into JBIG bit planes and merging them back (T.43):
// plane 0 is the most significant bit of the first channel, then the further
// bits of that channel, then the next channel. With Gray coding a plane bit
// is the sample bit XOR the next more significant bit of the same sample.
// Plane rows are packed most significant bit first, (width + 7) / 8 bytes,
// with the bits after the last pixel 0.
#pragma once

#include <cstdint>

namespace jbig_planes {

struct Layout {
  uint32_t channels;  // 1 to 4
  uint32_t bits;      // bits of every channel, 1 to 8
  bool gray;          // Gray-coded planes
};

// `rows[p]` receives plane p's row of the pixel line `line` of `width`
// pixels ((width x channels x bits + 7) / 8 bytes).
void split(const uint8_t* line, uint32_t width, const Layout& layout, uint8_t* const* rows);
// The inverse: the pixel line from the planes' rows.
void merge(const uint8_t* const* rows, uint32_t width, const Layout& layout, uint8_t* line);

}  // namespace jbig_planes
