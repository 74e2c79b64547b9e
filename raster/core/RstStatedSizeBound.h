// The one bound on the size a reader's header states beyond its data.
//
// Readers of raw rows and of LZW codes deliver a cut file to its stated
// height: the lines the data lacks come with warnings, so that the lines it
// holds are never lost. A stated size is therefore refused, before a line,
// only when it is both beyond what the data could ever give (the reader's own
// figure) and beyond kRstStatedSizeBound, so that a file of a few bytes cannot
// ask for gigabytes of padding while every small or ordinary cut file still
// reads.
#pragma once

#include <cstdint>

// 2^24 bytes (16 MiB) of decoded lines: a page of grey at 400 dpi or a
// photograph of a few megapixels. Padding that much costs no more than a
// moment and one line of memory, whatever the data holds; beyond it, the data
// has to be able to stand for what the header states.
inline constexpr uint64_t kRstStatedSizeBound = uint64_t{1} << 24;

// Whether a header stating `stated_bytes` bytes of decoded lines over data
// that could give at most `most_bytes` is refused.
inline constexpr bool rst_stated_size_refused(uint64_t stated_bytes, uint64_t most_bytes) {
  return stated_bytes > kRstStatedSizeBound && stated_bytes > most_bytes;
}
