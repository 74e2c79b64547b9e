/*
 * Reads a global parameters IFD during construction and hands out a tag reader made on demand.
 */
#include "raster/tiff/RstReadTIFFGlobalParameters.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

// A position that is negative or does not fit a 32-bit IFD offset gives status 0 without trying
// the read.
RstReadTIFFGlobalParameters::RstReadTIFFGlobalParameters(InputStorage& stream, int byte_order) {
  const int64_t at = stream.tell();
  status =
      at >= 0 && at <= 0xFFFFFFFF && read_ifd(stream, byte_order, static_cast<uint32_t>(at), 2) != 0
          ? 1
          : 0;
}

RstTIFFGlobalParameteresReader* RstReadTIFFGlobalParameters::reader() {
  if (!reader_) {
    reader_.reset(new (std::nothrow) RstTIFFGlobalParameteresReader(*this, directory));
    if (!reader_) rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFGlobalParameters::reader()");
  }
  return reader_.get();
}
