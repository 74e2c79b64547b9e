/*
 * Checks a storage and builds either a GIF header or a line reader on top of the GIF decoder. The
 * factory's row leads to both through two small adapters that forward to the public calls. The
 * reader is made from the storage alone, so the storage must stand at the start of the GIF data
 * when create() is called.
 */
#include "raster/readers/RstReadGIF23.h"

#include <new>

#include "raster/codec/RstGIFDecoder.h"
#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/readers/RstMakePrivateHeader.h"
#include "raster/readers/RstReadRaster.h"

namespace {
constexpr const char* kProbeText = "RstReadGIF23::private_header()";
constexpr int32_t kWholeImage = 0x7FFFFFFF;

// The first image of the GIF data from the storage's position at creation.
class GIFImageReader : public RstReadRasterTamsel {
 public:
  static RstRead* create(InputStorage* storage) {
    RstNodeHolder<GIFImageReader> holder(new (std::nothrow) GIFImageReader(storage));
    return rst_create_end(holder);
  }

 protected:
  explicit GIFImageReader(InputStorage* storage) : RstReadRasterTamsel(storage) {}
  ~GIFImageReader() override = default;
  TamselObject* create_decoder() override { return rstCreateGIFDecoder(stream(), 0, kWholeImage); }
};

RstPrivateHeader* probe(InputStorage* storage, unsigned) {
  return RstReadGIF23::private_header(storage);
}

RstRead* create_from_probe(InputStorage* storage, RstPrivateHeader* header) {
  // The cast holds because the header comes from the probe in the same row, which returns a
  // RstReadGIFHeader.
  return RstReadGIF23::create(storage, static_cast<RstReadGIFHeader*>(header));
}

constexpr RstReadRasterFormat kFormat{RstReadRaster::kGIF, probe, create_from_probe};
}  // namespace

RstReadGIFHeader* RstReadGIF23::private_header(InputStorage* storage) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kProbeText);
    return nullptr;
  }
  // The nothrow form turns a lack of memory into a report and a null result instead of an
  // exception.
  RstPrivateHeaderHolder<RstReadGIFHeader> header(new (std::nothrow) RstReadGIFHeader(storage));
  if (!header) {
    rst_report(RST_STATUS_NO_MEMORY, kProbeText);
    return nullptr;
  }
  return rst_judge_private_header(header, header->status(), kProbeText);
}

// The header is left unnamed because it is not used, which is why null will do.
RstRead* RstReadGIF23::create(InputStorage* storage, RstReadGIFHeader*) {
  if (!storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstReadGIF23::create()");
    return nullptr;
  }
  return GIFImageReader::create(storage);
}

const RstReadRasterFormat* RstReadGIF23::raster_format() { return &kFormat; }
