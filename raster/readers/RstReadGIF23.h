// The GIF front: the probe of GIF87a and GIF89a files and the reader of the
// first image's lines through the GIF decoder (palette indices with an RGB
// colour map, or 1-bit grey for two-colour black-and-white images). The
// reader reads the caller's storage, which must outlive it.
#pragma once

#include "raster/codec/RstReadGIFHeader.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"

struct RstReadRasterFormat;

class RstReadGIF23 {
 public:
  // The GIF header at the storage's position, or null: -2 for a null or
  // failed storage, -1 no memory, a refused header its status (-12
  // silently), "RstReadGIF23::private_header()". The storage stays where
  // it stood.
  static RstReadGIFHeader* private_header(InputStorage* storage);
  // The reader of the GIF data from the storage's position, where the probe
  // found them (a GIF inside a larger storage is read there). Null or failed
  // storage: -2 "RstReadGIF23::create()". The header may be null.
  static RstRead* create(InputStorage* storage, RstReadGIFHeader* header);

  // The GIF row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();
};
