// The PNG reader over any bytes in memory: the probe, the reader of a
// non-interlaced or interlaced image, every row, a reset and more rows. No
// crash, no read outside the input, no leak, no large allocation, no endless
// loop. Seeds in seeds/ beside this file.
#include <cstdint>

#include "fuzz/FuzzReadImage.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/readers/RstReadPNG.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  fuzz_read_image([&] { return RstReadPNG::create(&storage, nullptr); });
  return 0;
}
