// The Exif tag readers over a TIFF structure of any bytes, as an APP1 "Exif"
// segment holds it: the primary IFD, the Exif private IFD it points to and
// the thumbnail IFD after it, whose JPEG stream goes through the embedded
// JPEG probe. Errors end a read through the status centre's exception.
#include <cstdint>
#include <vector>

#include "fuzz/FuzzInput.h"
#include "raster/core/RstStatus.h"
#include "raster/tiff/RstEmbeddedJPEGProbe.h"
#include "raster/tiff/testing/ExifTestRead.h"

namespace {
const bool kProbeInstalled = (RstTIFF6IFDReader::set_jpeg_probe(rst_embedded_jpeg_probe()), true);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int8_t level = static_cast<int8_t>(static_cast<int>(in.take(1) % 5) - 1);
  if (!kProbeInstalled) return 0;
  ExifTestStructure s(std::vector<uint8_t>(in.rest(), in.rest() + in.rest_size()));
  uint32_t exif = 0;
  uint32_t next = 0;
  try {
    ExifTestIFD primary(s.byte_order());
    s.read(primary, s.first_ifd, level);
    exif = primary.exif_ifd_offset;
    next = primary.directory.next_ifd_offset;
  } catch (const RstStatus&) {
  }
  try {
    ExifTestPrivateTags tags;
    if (exif != 0) s.read(tags, exif, level);
  } catch (const RstStatus&) {
  }
  try {
    ExifTestIFD thumbnail(s.byte_order());
    if (next != 0) s.read(thumbnail, next, level);
  } catch (const RstStatus&) {
  }
  return 0;
}
