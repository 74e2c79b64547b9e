// Reads an image the way a damaged file's consumer would: every line under a
// cap on lines and line size, then a reset, a skip and one line more. Errors
// end the image through the status centre's exception, which is caught here:
// that is all a damaged file may cause.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"

// `make` returns the reader (or null); it runs inside the catch.
template <class Make>
void fuzz_read_image(Make&& make) {
  constexpr unsigned kMaxLines = 1 << 14;
  constexpr unsigned kMaxLineBytes = 1 << 20;
  std::vector<uint8_t> line;
  try {
    std::unique_ptr<RstRead, RstEnd> reader(make());
    if (!reader) return;
    const unsigned bytes = reader->line_bytes();
    if (bytes == 0 || bytes > kMaxLineBytes) return;
    line.resize(bytes);
    for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
    }
    reader->reset();
    reader->skip(1);
    reader->read(line.data());
  } catch (const RstStatus&) {
  }
}
