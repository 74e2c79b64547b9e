// The Exif front: Exif data held in a JPEG stream (an APPn "Exif" segment) or
// in a TIFF file, and the reader of the primary image of either.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstReadExifHeader.h"

struct RstReadRasterFormat;

class RstReadExif {
 public:
  // Tries the JPEG form, then, from the same position, the TIFF form. Null
  // or failed storage: -2 "RstReadExif::private_header". The caller owns the
  // header and deletes it through its RstReadExifHeader face.
  static RstReadExifHeader* private_header(InputStorage* storage);
  // The header's reader (the JPEG reader, or the TIFF page reader of IFD 0).
  // Without a header the storage is probed (and the header dropped again);
  // nothing found: -12. Null or failed storage: -2. Both "RstReadExif::create()".
  static RstRead* create(InputStorage* storage, RstReadExifHeader* header);

  // The Exif row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();
};
