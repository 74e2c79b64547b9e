// Shared body of the CCITT decoder fuzz targets: leading bytes choose the
// width, height, option flags and block size; every line that comes out must
// be a valid run list inside the width and the line capacity.
#pragma once

#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstCCITTDecoder.h"
#include "raster/codec/RstMemoryCodeSource.h"

inline int fuzz_ccitt(RstCCITTDecoder::Scheme scheme, const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t width = in.take(2) % 5200;
  const uint32_t height = 1 + in.take(1) % 64;
  const uint32_t flag_bits = in.take(1);
  const unsigned block = 1 + in.take(1);
  RstCCITTDecoder::Flags flags;
  flags.end_marker = (flag_bits & 1) != 0;
  flags.eol = (flag_bits & 2) != 0;
  flags.byte_align = (flag_bits & 4) != 0;
  RstMemoryCodeSource source(in.rest(), in.rest_size(), block);
  RstCCITTDecoder decoder(scheme, flags, width, height);
  if (!decoder.init(&source, block)) return 0;
  std::vector<int32_t> runs(decoder.line_capacity() / 4);
  for (;;) {
    const uint32_t bytes = decoder.decode(runs.data());
    if (bytes == 0) break;
    if (bytes > decoder.line_capacity() || bytes % 8 != 0) abort();
    const size_t n = bytes / 4;
    if (runs[n - 2] != -1 || runs[n - 1] != -1) abort();
    int64_t previous_last = -2;
    for (size_t k = 0; k + 2 < n; k += 2) {
      if (runs[k] <= previous_last + 1 || runs[k] > runs[k + 1] || runs[k + 1] >= int64_t{width})
        abort();
      previous_last = runs[k + 1];
    }
    for (int i = 0; i < decoder.report_count(); ++i) {
      if (decoder.report(i).code <= 0) abort();  // decode faults are warnings
    }
  }
  if (decoder.lines_read() != height) abort();  // the image keeps its height
  return 0;
}
