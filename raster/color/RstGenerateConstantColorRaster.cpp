/*
 * Chooses the constant-colour source by the header's encode type, passing the colour pointer on
 * for raw lines and its first byte for run-length lines.
 */
#include "raster/color/RstGenerateConstantColorRaster.h"

#include <cstdint>

#include "raster/color/RstGenerateConstantColorRasterRLE.h"
#include "raster/color/RstGenerateConstantColorRasterRaw.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstRead* RstGenerateConstantColorRaster::create(const RstHeader& header, const void* colour) {
  switch (header.encode_type) {
    case RstEncodeType::kRaw:
      return RstGenerateConstantColorRasterRaw::create(header, colour);
    case RstEncodeType::kRunLength:
      // The colour is dereferenced below, so null has to be refused here; the raw source makes
      // that check itself.
      if (!colour || header.bits_per_sample != 1 || header.samples_per_pixel != 1) {
        rst_report(RST_STATUS_BAD_ARGUMENT,
                   "RstGenerateConstantColorRaster::RstGenerateConstantColorRaster()");
        return nullptr;
      }
      return RstGenerateConstantColorRasterRLE::create(header,
                                                       *static_cast<const uint8_t*>(colour));
    default:
      return nullptr;
  }
}
