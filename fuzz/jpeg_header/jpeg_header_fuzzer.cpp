// The JPEG header readers over any bytes: the plain header in strict and
// loose mode, the JFIF and JPEG fax probes, create_option with and without
// defaults, and the preset tables the pixel reader would build from the
// option. Errors end a probe through the status centre's exception, which is
// all damaged data may cause.
#include <cstdint>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEG23.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"

namespace {

void use(RstReadJPEGHeader* header, const RstJPEGOption* defaults) {
  if (!header) return;
  header->rst_header();
  header->x_resolution();
  header->y_resolution();
  std::unique_ptr<RstJPEGOption> option(header->create_option(defaults));
  RstReadJPEG23::free_jpeg_tables(RstReadJPEG23::create_jpeg_tables(option.get()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const uint32_t mode = in.take(1);
  ByteArrayInputStorage storage(in.rest(), static_cast<int64_t>(in.rest_size()));
  std::unique_ptr<RstJPEGOption> defaults;
  try {
    RstReadJPEGHeader plain(storage, (mode & 1) != 0);
    plain.status();
    if (mode & 2) defaults.reset(plain.create_option());
    use(&plain, nullptr);
  } catch (const RstStatus&) {
  }
  try {
    storage.rewind();
    RstPrivateHeaderPtr<RstReadJFIFHeader> jfif(RstReadJFIF::private_header(&storage));
    use(jfif.get(), defaults.get());
  } catch (const RstStatus&) {
  }
  try {
    storage.rewind();
    RstPrivateHeaderPtr<RstReadJPEGFaxHeader> fax(RstReadJPEGFax::private_header(&storage));
    use(fax.get(), defaults.get());
  } catch (const RstStatus&) {
  }
  return 0;
}
