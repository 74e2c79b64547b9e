// The Exif probes and readers over any bytes in memory: the JPEG form and
// the TIFF form each on their own, then the Exif front with the reader of
// the header it finds. No crash, no read outside the input (every offset of
// the Exif data stays inside the payload or file it points into), no leak,
// no endless IFD walk. Seeds in seeds/ beside this file.
#include <cstdint>
#include <memory>

#include "fuzz/FuzzReadImage.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  rst_register_formats();
  {
    ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
    try {
      RstPrivateHeaderHolder<RstReadExifJPEGHeader> jpeg(RstReadExifJPEG::private_header(&storage));
      storage.seek(0);
      RstPrivateHeaderHolder<RstReadExifTIFFHeader> tiff(RstReadExifTIFF::private_header(&storage));
    } catch (const RstStatus&) {
    }
  }
  ByteArrayInputStorage storage(data, static_cast<int64_t>(size));
  std::unique_ptr<RstReadExifHeader> header;
  fuzz_read_image([&]() -> RstRead* {
    header.reset(RstReadExif::private_header(&storage));
    if (!header) return nullptr;
    RstHeader h;
    header->rst_header(h);
    // Pages of more than 64 Mi samples are only probed.
    if (uint64_t{h.width} * h.height * (h.samples_per_pixel ? h.samples_per_pixel : 1) >
        (uint64_t{64} << 20)) {
      return nullptr;
    }
    return RstReadExif::create(&storage, header.get());
  });
  return 0;
}
