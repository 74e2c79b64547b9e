// GIF files from any bytes: the header description, then the decoder over
// the whole image and its lines (plain or deinterlaced) until the data
// breaks. No crash, no read or write outside the input or a line, no leak,
// no allocation above the decoder's caps. Seeds in seeds/ beside this file.
#include <cstdint>
#include <vector>

#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstGIFDecoder.h"
#include "raster/codec/RstReadGIFHeader.h"
#include "raster/core/ByteArrayInputStorage.h"

namespace {
// Most line bytes one input may ask for, so each run stays short.
constexpr uint64_t kMaxLineBytesPerInput = uint64_t{1} << 26;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  { const RstReadGIFHeader header(&storage); }
  LiranoStream* stream = rstCreateStreamByLiranoInputStorage(&storage);
  if (!stream) return 0;
  TamselObject* decoder = rstCreateGIFDecoder(stream, 0, 0x7FFFFFFF);
  if (decoder && decoder->status > 0) {
    TamselImageHeader image{};
    if (decoder->header(decoder, &image) > 0) {
      std::vector<uint8_t> line(image.width);
      uint64_t budget = kMaxLineBytesPerInput;
      for (uint32_t y = 0; y < image.height && budget >= image.width; ++y) {
        budget -= image.width;
        if (decoder->line(decoder, line.data()) <= 0) break;
      }
    }
  }
  rst_tamsel_destroy(decoder);
  stream->close(stream);
  return 0;
}
