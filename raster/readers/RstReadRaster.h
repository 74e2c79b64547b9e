// The reader factory: opens an image on a storage by trying the known formats
// in a fixed order and returns the pixel reader of the first format whose
// probe accepts the data. The formats are rows of a table that each format
// fills through register_format (rst_register_formats registers them all):
//   1 TIFF and TIFF-FX, 2 JPEG, 3 BMP, 4 Exif, 5 PDF, 6 PNG, 7 Sun raster,
//   8 CALS type 1, 9 EDMICS MMR, 10 EDMICS RLC, 11 GIF.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/core/RstRead.h"

// One row of the format table.
struct RstReadRasterFormat {
  // Place in the table, 1 to kFormats.
  unsigned order;
  // Reads and judges the format's header at the storage's position: the
  // header (owned by the caller) or null when the data is not of this
  // format or an error has been reported. `page` counts from 1.
  RstPrivateHeader* (*probe)(InputStorage* storage, unsigned page);
  // Builds the reader from the probe's header, which the caller keeps.
  RstRead* (*create)(InputStorage* storage, RstPrivateHeader* header);
};

class RstReadRaster {
 public:
  static constexpr unsigned kFormats = 11;
  static constexpr unsigned kTIFF = 1;
  static constexpr unsigned kJPEG = 2;
  static constexpr unsigned kBMP = 3;
  static constexpr unsigned kExif = 4;
  static constexpr unsigned kPDF = 5;
  static constexpr unsigned kPNG = 6;
  static constexpr unsigned kSunras = 7;
  static constexpr unsigned kGIF = 11;

  // The reader of page `page` (from 1; formats of one image ignore it) of the
  // image at the storage's position. Null or failed storage, or page 0: -2
  // "RstReadRaster::create()". Before each probe the storage is put back where
  // it was; the first format whose probe accepts is final, its creator's
  // result (null included) is the answer. No probe accepts: -12. The storage
  // is not owned and must outlive the reader.
  static RstRead* create(InputStorage* storage, unsigned page);

  // Puts `format` (static storage) in its row; a row is replaced by a later
  // registration, and a null `create` in the row takes it out again. Rows
  // outside the table are ignored.
  static void register_format(const RstReadRasterFormat* format);
  static void unregister_format(unsigned order);
};
