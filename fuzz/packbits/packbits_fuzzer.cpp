// PackBits lines of a fuzzer-chosen length and block size: every line is
// filled completely, and never past its end (ASan watches the exact size).
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstMemoryCodeSource.h"
#include "raster/codec/RstPackBitsUnpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const unsigned line_bytes = 1 + in.take(2) % 2048;
  const unsigned block = 1 + in.take(1);
  RstMemoryCodeSource source(in.rest(), in.rest_size(), block);
  RstCodeBuffer code;
  if (!code.init(&source, block)) return 0;
  RstPackBitsUnpacker unpacker;
  std::vector<unsigned char> line(line_bytes);
  for (int i = 0; i < 64; ++i) {
    if (unpacker.unpack(code, line.data(), line_bytes) != RstPackBitsUnpacker::kOk) break;
  }
  return 0;
}
