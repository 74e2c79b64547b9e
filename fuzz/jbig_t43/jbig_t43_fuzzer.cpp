// A T.43 stream decoded through its codec object: the framing before the
// bi-level image header (start marker, marker segments, palette), the header
// and the stripes of every bit plane, merged into pixel lines. The first byte
// picks how many lines the decoder is made for (1 to 64), which bounds the
// work of a stripe that an early marker lets decode from no data.
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/JbigCodecObjects.h"
#include "raster/core/ByteArrayInputStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int count = static_cast<int>(in.take(1) % 64) + 1;
  ByteArrayInputStorage storage(in.rest(), static_cast<int64_t>(in.rest_size()));
  int32_t status = 0;
  TamselObject* decoder = rstCreateJBIGT43Decoder(&storage, 0, count, &status);
  if (!decoder) return 0;
  JbigImageInfo info{};
  if (decoder->header(decoder, &info) == 1) {
    const uint64_t bytes = (uint64_t{info.width} * (info.format >> 16) + 7) / 8;
    std::vector<uint8_t> line(bytes);
    for (int i = 0; i <= count; ++i) {
      if (decoder->line(decoder, line.data()) != 1) break;
    }
  }
  rst_tamsel_destroy(decoder);
  return 0;
}
