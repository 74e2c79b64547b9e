#include "raster/mrc/RstRegisterFormats.h"

#include <mutex>

#include "raster/mrc/RstReadPDF.h"
#include "raster/mrc/RstWriteTIFFMRC.h"
#include "raster/readers/RstReadCALSRaster.h"
#include "raster/readers/RstReadDIB.h"
#include "raster/readers/RstReadEdmics.h"
#include "raster/readers/RstReadExif.h"
#include "raster/readers/RstReadGIF23.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/readers/RstReadPNG.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadSunras.h"
#include "raster/readers/RstReadTIFF.h"
#include "raster/tiff/RstTIFF6IFDReader.h"

namespace {

// Each format that lives above its chooser registers here, in the order of
// the chooser's table.
void register_all() {
  // The TIFF writer's page writer of mixed raster content pages.
  RstWriteTIFF::register_mrc_writer(&RstWriteTIFFMRC::page_writer_maker());
  // The JPEG streams that TIFF pages embed and their JPEGTables fields, of
  // every kind the JPEG front knows.
  RstTIFF6IFDReader::set_jpeg_probe(RstReadJPEG::embedded_probe());
  // The reader factory's table: 1 TIFF and TIFF-FX, 2 JPEG, 3 BMP, 4 Exif,
  // 5 PDF, 6 PNG, 7 Sun raster.
  RstReadRaster::register_format(RstReadTIFF::raster_format());
  RstReadRaster::register_format(RstReadJPEG::raster_format());
  RstReadRaster::register_format(RstReadBMP::raster_format());
  RstReadRaster::register_format(RstReadExif::raster_format());
  RstReadRaster::register_format(RstReadPDF::raster_format());
  RstReadRaster::register_format(RstReadPNG::raster_format());
  RstReadRaster::register_format(RstReadSunras::raster_format());
  // 8 CALS type 1, 9 EDMICS MMR, 10 EDMICS RLC.
  RstReadRaster::register_format(RstReadCALSRaster::raster_format());
  RstReadRaster::register_format(RstReadEdmicsMMR::raster_format());
  RstReadRaster::register_format(RstReadEdmicsRLC::raster_format());
  // 11 GIF.
  RstReadRaster::register_format(RstReadGIF23::raster_format());
}

}  // namespace

void rst_register_formats() {
  static std::once_flag once;
  std::call_once(once, register_all);
}
