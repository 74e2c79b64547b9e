/*
 * Finds Exif data in either container and makes the reader of its image. The JPEG form is tried
 * before the TIFF form, and the header that results makes its own reader through a virtual call,
 * so `create` need not know the form.
 */
#include "raster/readers/RstReadExif.h"

#include <memory>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr const char* kCreateText = "RstReadExif::create()";

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  RstReadExifHeader* header = RstReadExif::private_header(storage);
  // RstReadExifHeader does not derive from RstPrivateHeader; this crosses between two bases of one
  // object, which a static_cast cannot do.
  return dynamic_cast<RstPrivateHeader*>(header);
}

RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadExif::create(storage, dynamic_cast<RstReadExifHeader*>(header));
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kExif, probe, create_from_probe};
}  // namespace

RstReadExifHeader* RstReadExif::private_header(InputStorage* storage) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadExif::private_header");
    return nullptr;
  }
  const int64_t start = storage->tell();
  std::unique_ptr<RstReadExifHeader> jpeg(RstReadExifJPEG::private_header(storage));
  if (jpeg && *jpeg->status() != RST_STATUS_BAD_DATA) return jpeg.release();
  jpeg.reset();
  storage->seek(start);
  return RstReadExifTIFF::private_header(storage);
}

RstRead* RstReadExif::create(InputStorage* storage, RstReadExifHeader* header) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (header) return header->create_reader(storage);
  std::unique_ptr<RstReadExifHeader> made(private_header(storage));
  if (!made) {
    rst_report(RST_STATUS_BAD_DATA, kCreateText);
    return nullptr;
  }
  // No seek is needed here: the JPEG probe puts the storage back, and the TIFF header seeks to its
  // recorded start.
  return made->create_reader(storage);
}

const RstReadRasterFormat* RstReadExif::raster_format() { return &kFormat; }
