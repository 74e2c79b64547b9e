#include "raster/mrc/RstRegisterFormats.h"

#include <mutex>

#include "raster/readers/RstReadPNG.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadSunras.h"
#include "raster/readers/RstReadTIFF.h"

namespace {

// Each format that lives above its chooser registers here, in the order of
// the chooser's table.
void register_all() {
  // The reader factory's table: 1 TIFF and TIFF-FX, 6 PNG, 7 Sun raster.
  RstReadRaster::register_format(RstReadTIFF::raster_format());
  RstReadRaster::register_format(RstReadPNG::raster_format());
  RstReadRaster::register_format(RstReadSunras::raster_format());
}

}  // namespace

void rst_register_formats() {
  static std::once_flag once;
  std::call_once(once, register_all);
}
