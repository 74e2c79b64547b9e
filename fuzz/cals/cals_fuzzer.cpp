// CALS type 1 files in memory: the header is probed, then the raw and the
// run-length chains are built in each bit-order mode and every line read,
// under a cap on the lines and the line size. Errors end a read through the
// status centre's exception, which is all a damaged file may cause: no
// crash, no read outside the input, no leak, no endless loop. Seeds in
// seeds/ beside this file.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstStatus.h"
#include "raster/readers/RstReadCALSRaster.h"

namespace {
constexpr unsigned kMaxLines = 1 << 13;
constexpr unsigned kMaxLineBytes = 1 << 20;
// Pages wider than this are legal but would spend the run on allocating
// line buffers; the size limits themselves are covered by the unit tests.
constexpr uint32_t kMaxWidth = 1 << 16;

void read_all(RstRead* node, std::vector<uint8_t>& line) {
  std::unique_ptr<RstRead, RstEnd> reader(node);
  if (!reader) return;
  const unsigned bytes = reader->line_bytes();
  if (bytes == 0 || bytes > kMaxLineBytes) return;
  line.resize(bytes);
  for (unsigned y = 0; y < kMaxLines && reader->read(line.data()) != 0; ++y) {
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    RstReadCALSRasterHeader header(storage);
    if (header.status <= 0 || header.raster_header().width > kMaxWidth) return 0;
  }
  std::vector<uint8_t> line;
  for (int mode : {3, 1}) {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    try {
      read_all(RstReadCALSRaster::create(&storage, nullptr, mode), line);
    } catch (const RstStatus&) {
    }
  }
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  try {
    std::unique_ptr<RstReadCALSRasterHeader> header(RstReadCALSRaster::private_header(&storage));
    if (header) read_all(RstReadCALSRasterAndConvertToRLE::create(&storage, header.get(), 0), line);
  } catch (const RstStatus&) {
  }
  return 0;
}
