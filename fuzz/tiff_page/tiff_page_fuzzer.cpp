// The reader factory over any bytes in memory: pages 1 to 3 are opened and
// every line read, under a cap on the lines and the line size. Errors end a
// page through the status centre's exception, which is all a damaged file
// may cause: no crash, no read outside the input, no leak, no endless loop.
// The inputs are TIFF files (seeds in seeds/ beside this file), among them
// TIFF-FX MRC pages (MMR and T.85 masks, JPEG and raw layers, a looping
// layer chain) and a profile J page coded by jbigkit.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr unsigned kMaxLines = 1 << 14;
constexpr unsigned kMaxLineBytes = 1 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rst_register_formats();
  std::vector<uint8_t> line;
  for (unsigned page = 1; page <= 3; ++page) {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    try {
      std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, page));
      if (!reader) continue;
      const unsigned bytes = reader->line_bytes();
      if (bytes == 0 || bytes > kMaxLineBytes) continue;
      line.resize(bytes);
      for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
      }
    } catch (const RstStatus&) {
    }
  }
  return 0;
}
