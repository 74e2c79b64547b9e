// TIFF-flavoured LZW data from any bytes: three parameter bytes (bit order
// and first line; line size) and the coded data. The decoder passes the
// lines before its window and fills every line it is asked for, never past
// its end. Seeds in seeds/ beside this file.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstLZWDecoder.h"
#include "raster/core/ByteArrayInputStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t mode = in.take(1);
  const int32_t lsb_first = int32_t(mode & 1);
  const int32_t first_line = int32_t(mode >> 1) % 8;
  const auto line_bytes = int32_t(1 + in.take(2) % 4096);
  constexpr uint32_t kLines = 64;
  ByteArrayInputStorage storage(in.rest(), static_cast<int64_t>(in.rest_size()));
  LiranoStream* stream = rstCreateStreamByLiranoInputStorage(&storage);
  if (!stream) return 0;
  const TamselImageHeader header{uint32_t(line_bytes), kLines, 0x00080048, 0, nullptr};
  TamselObject* decoder = rstCreateLZWDecoder(stream, first_line, 0x7FFFFFFF, header, line_bytes, 8,
                                              kLZWVariantTIFF, lsb_first);
  if (decoder && decoder->status > 0) {
    std::vector<uint8_t> line(static_cast<size_t>(line_bytes));
    // Lines after a failure are asked for too: they must come zero-filled.
    for (uint32_t y = 0; y < kLines; ++y) decoder->line(decoder, line.data());
  }
  rst_tamsel_destroy(decoder);
  stream->close(stream);
  return 0;
}
