// BMP RLE8 and RLE4 rows of fuzzer-chosen size: rows are written only inside
// their exact length (ASan watches it), whatever the units say.
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/RstMemoryCodeSource.h"
#include "raster/codec/RstWinRLEDecoder.h"

namespace {

template <int N>
void decode(uint32_t width, uint32_t height, unsigned block, const unsigned char* data,
            size_t size) {
  RstMemoryCodeSource source(data, size, block);
  RstCodeBuffer code;
  if (!code.init(&source, block)) return;
  RstWinRLEDecoder<N> decoder(width, height);
  std::vector<unsigned char> row(decoder.row_bytes());
  for (uint32_t y = 0; y < height; ++y) {
    if (decoder.decode_row(code, row.data()) < 0) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t mode = in.take(1);
  const uint32_t width = 1 + in.take(2) % 4096;
  const uint32_t height = 1 + in.take(1) % 128;
  const unsigned block = 1 + in.take(1);
  if (mode & 1) {
    decode<4>(width, height, block, in.rest(), in.rest_size());
  } else {
    decode<8>(width, height, block, in.rest(), in.rest_size());
  }
  return 0;
}
