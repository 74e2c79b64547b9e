// EDMICS run-length records: every line must come out as a valid run list
// (ascending, inside the width, within the capacity, terminated).
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstMemoryCodeSource.h"
#include "raster/codec/RstRLCUnpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t width = 1 + in.take(2);
  const unsigned block = 1 + in.take(1);
  RstMemoryCodeSource source(in.rest(), in.rest_size(), block);
  RstCodeBuffer code;
  if (!code.init(&source, block)) return 0;
  RstRLCUnpacker unpacker(width);
  const uint64_t capacity = RstRLCUnpacker::capacity_bytes(width);
  std::vector<int32_t> runs(capacity / 4);
  for (int i = 0; i < 64; ++i) {
    const RstRLCUnpacker::Result r = unpacker.decode_line(code, runs.data());
    // A run is a pair of 32-bit ends, 8 bytes, so even a blank line holds the closing pair;
    // checking this first keeps the n - 2 index inside the buffer.
    if (r.bytes > capacity || r.bytes % 8 != 0 || r.bytes < 8) abort();
    const size_t n = r.bytes / 4;
    if (runs[n - 2] != -1 || runs[n - 1] != -1) abort();
    // With -2 the first run may start at 0; after a run ending at 5, a start of 6 aborts and 7
    // passes.
    int64_t previous_last = -2;
    for (size_t k = 0; k + 2 < n; k += 2) {
      if (runs[k] <= previous_last + 1 || runs[k] > runs[k + 1] || runs[k + 1] >= int64_t{width})
        abort();
      previous_last = runs[k + 1];
    }
    // Tested last, so a line that ends in an error must still be a valid run list.
    if (r.status < 0) break;
  }
  return 0;
}
