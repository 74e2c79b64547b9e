// The PNG reader over any bytes in memory: the probe, the reader of a
// non-interlaced or interlaced image, every row read, a reset and one more
// row. Errors end the image through the status centre's exception, which is
// all a damaged file may cause: no crash, no read outside the input, no leak,
// no large allocation, no endless loop. Seeds in seeds/ beside this file.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstReadPNG.h"

namespace {
constexpr unsigned kMaxLines = 1 << 14;
constexpr unsigned kMaxLineBytes = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  std::vector<uint8_t> line;
  try {
    std::unique_ptr<RstRead, RstEnd> reader(RstReadPNG::create(&storage, nullptr));
    if (!reader) return 0;
    const unsigned bytes = reader->line_bytes();
    if (bytes == 0 || bytes > kMaxLineBytes) return 0;
    line.resize(bytes);
    for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
    }
    reader->reset();
    reader->read(line.data());
  } catch (const RstStatus&) {
  }
  return 0;
}
