/*
 * Finds the kind of a JPEG stream by offering it to one probe after another, and builds the
 * decoding reader for it. The reader does not depend on the kind found: it gets the storage and
 * the option, never the header. The factory's row, the TIFF probe and the process bridge all lead
 * to the same two static calls.
 */
#include "raster/readers/RstReadJPEG.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/jpeg/RstReadJFIFHeader.h"
#include "raster/jpeg/RstReadJPEG23.h"
#include "raster/jpeg/RstReadJPEGFaxHeader.h"
#include "raster/readers/RstReadExifHeader.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/tiff/RstEmbeddedJPEGProbe.h"

namespace {

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadJPEG::private_header(storage);
}

RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  return RstReadJPEG::create(storage, static_cast<RstReadJPEGHeader*>(header), nullptr);
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kJPEG, probe, create_from_probe};

// The front's probe for the streams TIFF pages embed: back at the stream's
// start whatever the result.
RstReadJPEGHeader* embedded(InputStorage& stream) {
  const int64_t start = stream.tell();
  RstReadJPEGHeader* header = RstReadJPEG::private_header(&stream);
  // The rewind covers refusals too, where the last probe may have moved the stream.
  stream.seek(start);
  return header;
}

}  // namespace

RstReadJPEGHeader* RstReadJPEG::private_header(InputStorage* storage) {
  if (!storage) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadJPEG::private_header()");
    return nullptr;
  }
  // Remembered because a probe that refuses may leave the storage elsewhere, and the next one must
  // see the stream from its first byte.
  const int64_t start = storage->tell();
  if (RstReadJPEGHeader* h = RstReadJFIF::private_header(storage)) return h;
  storage->seek(start);
  if (RstReadJPEGHeader* h = RstReadJPEGFax::private_header(storage)) return h;
  storage->seek(start);
  if (RstReadJPEGHeader* h = RstReadExifJPEG::private_header(storage)) return h;
  storage->seek(start);
  return RstReadJPEGHeader::check_header(new (std::nothrow) RstReadJPEGHeader(*storage, true));
}

RstRead* RstReadJPEG::create(InputStorage* storage, RstReadJPEGHeader*,
                             const RstJPEGOption* option) {
  if (!storage) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadJPEG::create()");
    return nullptr;
  }
  // No header is passed on, so the storage must stand at the start of the stream.
  return RstReadJPEG23::create(storage, nullptr, option);
}

RstRead* RstReadJPEG::create(InputStorage* storage) const {
  return create(storage, nullptr, option_);
}

const RstReadRasterFormat* RstReadJPEG::raster_format() { return &kFormat; }

const RstTIFFJPEGProbe* RstReadJPEG::embedded_probe() {
  return rst_embedded_jpeg_probe_of<embedded>();
}

template <>
RstRead* RstReadProcessBridge<RstReadJPEG>::create(RstRead* node) {
  // The bridge has no creator instance to ask, so the option is null.
  return create(node, [](InputStorage* s) { return RstReadJPEG::create(s, nullptr, nullptr); });
}
