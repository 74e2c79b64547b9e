// The Sun raster reader over any bytes in memory: the probe, the raw or
// byte-encoded rows, a reset, a skip and more rows. No crash, no read outside
// the input, no leak, no large allocation, no endless loop. Seeds in seeds/
// beside this file.
#include <cstdint>

#include "fuzz/FuzzReadImage.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/readers/RstReadSunras.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  fuzz_read_image([&] { return RstReadSunras::create(&storage, nullptr); });
  return 0;
}
