// The JPEG decoder object over a stream in memory. The first bytes choose
// the mode: scale, direct RGB, luminance only, strip lines and first line;
// the rest is the JPEG stream. Decoding stops after a sample budget, since a
// valid header may announce 65535 x 65535 pixels.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/jpeg/codec/JPEGDecoder.h"

namespace {
constexpr uint64_t kSampleBudget = uint64_t{1} << 22;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t mode = in.take(1);
  const int scale = 1 << (mode & 3);
  const uint8_t rgb = (mode >> 2) & 1;
  const int luminance_only = (mode >> 3) & 1;
  const uint16_t color_code = (mode >> 4) & 1 ? 0xFFFF : 0x28;
  const int strip_lines = static_cast<int>(in.take(1));
  const int first_line = static_cast<int>(in.take(1) & 15);
  ByteArrayInputStorage storage(in.rest(), static_cast<int64_t>(in.rest_size()));
  LiranoStream* stream = rstCreateStreamByLiranoInputStorage(&storage);
  if (!stream) return 0;
  TamselObject* d =
      rstCreateJPEGDecoder(stream, 0, first_line, 0x7FFFFFFF, nullptr, color_code, 0xFFFF, 0,
                           luminance_only, 8, in.rest_size(), rgb, scale, strip_lines);
  if (d && d->status > 0) {
    TamselImageHeader header{};
    d->header(d, &header);
    std::vector<uint8_t> line(size_t{header.width} * (header.format >> 16) / 8 + 1);
    uint64_t samples = 0;
    for (uint32_t y = 0; y < header.height && samples < kSampleBudget; ++y) {
      d->line(d, line.data());
      samples += line.size();
    }
  }
  rst_tamsel_destroy(d);
  stream->close(stream);
  return 0;
}
