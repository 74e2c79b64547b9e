// Reader of CALS type 1 raster files: the 2048-byte text header
// (RstReadCALSRasterHeader), then the coded reader, the MMR decoder and the
// run-length expansion into raw 1-bit lines (1 = black). The image is
// delivered as coded; orientation, density and raster type do not reach it.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstCALSRasterHeader.h"

struct RstReadRasterFormat;

class RstReadCALSRaster {
 public:
  // Reads the header at the storage's position in bit-order detection mode
  // by the common probe ("RstReadCALSRaster"): null when the data is not
  // CALS (silent) or a bad header has been reported (-13). The caller owns
  // the header.
  static RstReadCALSRasterHeader* private_header(InputStorage* storage);

  // The raw 1-bit reader of the code that follows the header; the storage
  // stands where reading the header left it. A null header is probed here
  // and deleted again (none: -12 "RstReadCALSRaster::create()"). Null or
  // failed storage: -2. `bit_order_mode` 0 or 1 forces the code's bit
  // order, 3 takes the header's. When the expansion cannot be made, the
  // MMR decoder is returned.
  static RstRead* create(InputStorage* storage, RstReadCALSRasterHeader* header,
                         int bit_order_mode = RstCALSRasterTypes::kBitOrderDetect);

  // The factory's row 8.
  static const RstReadRasterFormat* raster_format();
};

class RstReadCALSRasterAndConvertToRLE {
 public:
  // The coded reader and the MMR decoder (run-length lines, encode type 15).
  // Null or failed storage, null header, or a mode other than 0, 1 or 3:
  // -2 "RstReadCALSRasterAndConvertToRLE::create()". When the decoder cannot
  // be made, the coded reader is returned.
  static RstRead* create(InputStorage* storage, RstReadCALSRasterHeader* header,
                         int bit_order_mode);
};
