// TIFF page writer of uncompressed strips (Compression 1): the raw lines of
// each strip written as they are, bit-reversed for FillOrder 2.
#pragma once

#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBridge.h"

class RstWriteTIFFRaw : public RstWriteTIFFBridge {
 public:
  // Bad target, or an option whose Compression is not 1: -2
  // "RstWriteTIFF::create()" (storage form) or "RstWriteTIFFRaw::create()"
  // (manager form); a link that is not raw lines: -3
  // "RstWriteTIFFRaw::create()".
  static RstWriteTIFFRaw* create(RstRead* link, OutputStorage* storage,
                                 const RstWriteTIFFOption* option);
  static RstWriteTIFFRaw* create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                 const RstWriteTIFFOption* option);

  // The image as the file stores it.
  void header(RstHeader& header) override;

  // The sink of one uncompressed strip read from `strip`: its raw lines as
  // they are, bit-reversed with `bit_reverse` (FillOrder 2). Also the strip
  // writer of an uncompressed mixed raster content mask. A line that is empty
  // or too long: -3 "RstWriteTIFFRaw::create_encoder()".
  static RstWrite* create_strip_writer(RstRead* strip, OutputStorage* storage, bool bit_reverse);

 protected:
  friend class RstWriteTIFF;
  RstWriteTIFFRaw(RstNestedProcess* view, const RstWriteTIFFOption& prepared, const RstHeader& link,
                  int byte_order, RstWriteTIFFMultiPageManager* manager, OutputStorage* storage)
      : RstWriteTIFFBridge(view, prepared, link, byte_order, manager, storage, false) {}
  ~RstWriteTIFFRaw() override = default;
  RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) override;

 private:
  static RstWriteTIFFRaw* create(RstRead* link, const RstWriteTIFF::Target& target,
                                 const RstWriteTIFFOption* option, const char* target_text);
};
