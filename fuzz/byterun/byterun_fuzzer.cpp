// Sun raster byte run-length rows of a fuzzer-chosen length and block size.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstByteRunUnpacker.h"
#include "raster/codec/RstMemoryCodeSource.h"

// Decodes up to 64 rows into one reused row buffer; the first three input bytes set the sizes, so
// 00 09 03 gives 10-byte rows and a block size of 4.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const unsigned row_bytes = 1 + in.take(2) % 2048;
  const unsigned block = 1 + in.take(1);
  RstMemoryCodeSource source(in.rest(), in.rest_size(), block);
  RstCodeBuffer code;
  if (!code.init(&source, block)) return 0;
  RstByteRunUnpacker unpacker(row_bytes);
  std::vector<unsigned char> row(row_bytes);
  for (int i = 0; i < 64; ++i) {
    const RstByteRunUnpacker::Result r = unpacker.decode_row(code, row.data());
    // The count is checked before the status, so the row that ends the loop must also stay within
    // row_bytes.
    if (r.bytes > row_bytes) abort();
    if (r.status != RstByteRunUnpacker::kOk) break;
  }
  return 0;
}
