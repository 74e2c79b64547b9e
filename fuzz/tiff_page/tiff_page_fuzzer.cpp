// The reader factory over any bytes in memory: pages 1 to 3 are opened and
// every line read, under a cap on the lines and the line size. Errors end a
// page through the status centre's exception, which is all a damaged file
// may cause: no crash, no read outside the input, no leak, no endless loop.
// The inputs are TIFF files (seeds in seeds/ beside this file), among them
// TIFF-FX MRC pages (MMR and T.85 masks, JPEG and raw layers, a looping
// layer chain, L*, palette and 1-bit layers, a layer far wider than its
// page), a profile J page coded by jbigkit and a T.43 page of the project's
// writer. An MRC first page is also read with its layers scaled against the
// mask.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/mrc/RstReadTIFFMRC.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFF.h"

namespace {
constexpr unsigned kMaxLines = 1 << 14;
constexpr unsigned kMaxLineBytes = 1 << 20;

void read_all(RstRead* reader, std::vector<uint8_t>& line) {
  const unsigned bytes = reader->line_bytes();
  if (bytes == 0 || bytes > kMaxLineBytes) return;
  line.resize(bytes);
  for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rst_register_formats();
  std::vector<uint8_t> line;
  for (unsigned page = 1; page <= 3; ++page) {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    try {
      std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, page));
      if (reader) read_all(reader.get(), line);
    } catch (const RstStatus&) {
    }
  }
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  try {
    RstPrivateHeaderHolder<RstReadTIFFHeader> header(RstReadTIFF::private_header(&storage, 1u, 3));
    if (header && header->is_mrc_mask_layer()) {
      std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFFMRC::create(&storage, header.get(), true));
      if (reader) read_all(reader.get(), line);
    }
  } catch (const RstStatus&) {
  }
  return 0;
}
