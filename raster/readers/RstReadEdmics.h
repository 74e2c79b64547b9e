// Readers of the two EDMICS bilevel forms. EDMICS MMR: the three-record
// header (RstReadEdmicsMMRHeader), then the coded reader with every byte
// bit-reversed and the MMR decoder. EDMICS RLC: the tagged header
// (RstReadEdmicsRLCHeader), then the coded reader and the EDMICS run-length
// decoder. The `create`s add the expansion into raw 1-bit lines (1 = black);
// the AndConvertToRLE variants stop at the run-length lines (encode type 15).
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstEdmicsMMRHeader.h"
#include "raster/readers/RstEdmicsRLCHeader.h"

struct RstReadRasterFormat;

class RstReadEdmicsMMR {
 public:
  // The common probe ("RstReadEdmicsMMR"): -12 silent, other refusals
  // reported. The caller owns the header.
  static RstReadEdmicsMMRHeader* private_header(InputStorage* storage);
  // Raw 1-bit lines of the code after the header (the storage stands where
  // reading the header left it). A null header is probed here and deleted
  // again (none: -12 "RstReadEdmicsMMR::create()"); null or failed storage:
  // -2. When the expansion cannot be made, the decoder is returned.
  static RstRead* create(InputStorage* storage, RstReadEdmicsMMRHeader* header);
  // The factory's row 9.
  static const RstReadRasterFormat* raster_format();
};

class RstReadEdmicsMMRAndConvertToRLE {
 public:
  // Null or failed storage, or null header: -2
  // "RstReadEdmicsMMRAndConvertToRLE::create()". When the decoder cannot be
  // made, the coded reader is returned.
  static RstRead* create(InputStorage* storage, RstReadEdmicsMMRHeader* header);
};

class RstReadEdmicsRLC {
 public:
  // The common probe ("RstReadEdmicsRLC").
  static RstReadEdmicsRLCHeader* private_header(InputStorage* storage);
  // As RstReadEdmicsMMR::create, with "RstReadEdmicsRLC::create()".
  static RstRead* create(InputStorage* storage, RstReadEdmicsRLCHeader* header);
  // The factory's row 10.
  static const RstReadRasterFormat* raster_format();
};

class RstReadEdmicsRLCAndConvertToRLE {
 public:
  // As RstReadEdmicsMMRAndConvertToRLE::create, with
  // "RstReadEdmicsRLCAndConvertToRLE::create()".
  static RstRead* create(InputStorage* storage, RstReadEdmicsRLCHeader* header);
};
