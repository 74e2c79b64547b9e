// The strip reader of a compressed TIFF page: RstReadAndDecodeCodeTiles over
// the page's strip table with its coding option, bytes of FillOrder 2 pages
// bit-reversed before decoding.
#pragma once

#include "raster/readers/RstReadAndDecodeCodeTiles.h"
#include "raster/readers/RstReadTIFFOneIFD.h"
#include "raster/tiff/RstReadTIFFHeader.h"

class RstReadAndDecodeTIFFCode : public RstReadTIFFOneIFD, public RstReadAndDecodeCodeTiles {
 public:
  // Null storage or header: -2; SamplesPerPixel that does not fit the
  // PhotometricInterpretation (1 for a palette, else the colour type's
  // channels, plus the ExtraSamples entries): -203,
  // "RstReadAndDecodeTIFFCode::create()".
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header);

 protected:
  using RstReadAndDecodeCodeTiles::RstReadAndDecodeCodeTiles;
  ~RstReadAndDecodeTIFFCode() override = default;
};
