// The BMP and DIB readers over any bytes in memory: the BMP probe and chain
// (upright and in stored order), then the same bytes as a bare DIB. No crash,
// no read outside the input, no leak, no endless loop. Bitmaps whose decoded
// rows would pass 16 MiB are only probed: the RLE chain mirrors a whole
// bitmap in memory, and a few bytes of RLE may stand for a large one. Seeds
// in seeds/ beside this file.
#include <cstdint>

#include "fuzz/FuzzReadImage.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadDIB.h"

namespace {
constexpr uint64_t kMaxDecodedBytes = uint64_t{16} << 20;

bool small(RstBMPHeader& h) {
  return uint64_t(h.width > 0 ? h.width : 0) * h.rows() <= kMaxDecodedBytes &&
         h.row_stride() * h.rows() <= kMaxDecodedBytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool upright : {true, false}) {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    fuzz_read_image([&]() -> RstRead* {
      RstPrivateHeaderHolder<RstReadBMPHeader> header(RstReadBMP::private_header(&storage));
      if (!header || !small(*header)) return nullptr;
      return RstReadBMP::create(&storage, header.get(), upright);
    });
  }
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  fuzz_read_image([&]() -> RstRead* {
    RstPrivateHeaderHolder<RstReadDIBHeader> header(RstReadDIB::private_header(&storage));
    if (!header || !small(*header)) return nullptr;
    return RstReadDIB::create(&storage, header.get(), true);
  });
  return 0;
}
