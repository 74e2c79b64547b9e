// TIFF page writer that copies already coded data (an MMR link, for example,
// or the bytes of a coded-data reader) into the strips as it comes: each
// strip takes the byte count the option gives for it, a single strip of
// unknown size the whole input. FillOrder is not applied.
#pragma once

#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBridge.h"

class RstWriteTIFFCode : public RstWriteTIFFBridge {
 public:
  // Bad target or no option: -2 "RstWriteTIFFCode::create()".
  static RstWriteTIFFCode* create(RstRead* link, OutputStorage* storage,
                                  const RstWriteTIFFOption* option);
  static RstWriteTIFFCode* create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                  const RstWriteTIFFOption* option);

  // The option for coded data: Compression follows the link's coding (except
  // MH data under Compression 2 and JPEG data under Compression 6), then as
  // link_option.
  static RstWriteTIFFOption code_option(const RstWriteTIFFOption* option,
                                        const RstHeader& link_header);

 protected:
  friend class RstWriteTIFF;
  RstWriteTIFFCode(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                   const RstHeader& link, int byte_order, RstWriteTIFFMultiPageManager* manager,
                   OutputStorage* storage)
      : RstWriteTIFFBridge(view, prepared, link, byte_order, manager, storage, true) {}
  ~RstWriteTIFFCode() override = default;
  RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) override;

 private:
  static RstWriteTIFFCode* create(RstRead* link, const RstWriteTIFF::Target& target,
                                  const RstWriteTIFFOption* option);
  static bool prepare_code_option(const RstWriteTIFFOption* option, const RstHeader& link_header,
                                  RstWriteTIFFOption& prepared);
};
