// The Exif tag readers over a TIFF structure of any bytes, as an APP1 "Exif"
// segment holds it: the primary IFD, the Exif private IFD it points to and
// the thumbnail IFD after it, whose JPEG stream goes through the embedded
// JPEG probe. Errors end a read through the status centre's exception.
#include <cstdint>
#include <memory>

#include "fuzz/FuzzInput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/tiff/RstEmbeddedJPEGProbe.h"
#include "raster/tiff/RstExifPrivateTagsReader.h"
#include "raster/tiff/RstExifTIFFIFDReader.h"
#include "raster/tiff/RstReadTIFFTagsBase.h"

namespace {

class ExifIFD : public RstReadTIFFTagsBase, public RstExifTIFFHeader {
 public:
  explicit ExifIFD(int byte_order) : RstExifTIFFHeader(byte_order) {}
  RstTIFFIFDReader* tag_reader() override {
    if (!reader_) reader_ = std::make_unique<RstExifTIFFIFDReader>(*this, directory);
    return reader_.get();
  }

 private:
  std::unique_ptr<RstExifTIFFIFDReader> reader_;
};

class PrivateTags : public RstReadTIFFTagsBase, public RstExif22PrivateTags {
 public:
  RstTIFFIFDReader* tag_reader() override {
    if (!reader_) reader_ = std::make_unique<RstExifPrivateTagsReader>(*this, directory);
    return reader_.get();
  }

 private:
  std::unique_ptr<RstExifPrivateTagsReader> reader_;
};

uint32_t word(const uint8_t* p, bool big) {
  return big ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
             : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

const bool kProbeInstalled = (RstTIFF6IFDReader::set_jpeg_probe(rst_embedded_jpeg_probe()), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in(data, size);
  const int8_t level = static_cast<int8_t>(static_cast<int>(in.take(1) % 5) - 1);
  if (in.rest_size() < 8 || !kProbeInstalled) return 0;
  const uint8_t* tiff = in.rest();
  const bool big = tiff[0] == 'M';
  const int order = big ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian;
  ByteArrayInputStorage storage(tiff, static_cast<int64_t>(in.rest_size()));
  uint32_t exif = 0;
  uint32_t next = 0;
  try {
    ExifIFD primary(order);
    primary.read_ifd(storage, order, word(tiff + 4, big), level);
    exif = primary.exif_ifd_offset;
    next = primary.directory.next_ifd_offset;
  } catch (const RstStatus&) {
  }
  try {
    PrivateTags tags;
    if (exif != 0) tags.read_ifd(storage, order, exif, level);
  } catch (const RstStatus&) {
  }
  try {
    ExifIFD thumbnail(order);
    if (next != 0) thumbnail.read_ifd(storage, order, next, level);
  } catch (const RstStatus&) {
  }
  return 0;
}
