// TIFF page writer that encodes raw or run-length lines strip by strip: each
// strip gets its own encoder (its own end marker, its own two-dimensional
// reference start) chosen by Compression: 2 MH without EOL, 3 MH or MR, 4
// MMR, 9 JBIG T.85, 10 JBIG T.43, 32773 PackBits. A Gray link is inverted
// first for the CCITT codings and T.85, which code white as 0; a GrayReverse
// link for T.43, which codes grey with 0 as black, and grey pages of a
// multi-page file are written as L*.
#pragma once

#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBridge.h"

class RstEncodeAndWriteTIFF : public RstWriteTIFFBridge {
 public:
  // Bad target, no option, or Compression 1: -2
  // "RstEncodeAndWriteTIFF::create()". A link that is neither raw nor
  // run-length lines, or that the option cannot write: -3, same text.
  // JPEG coding, and Compressions no encoder exists for (except 5, which
  // fails at the first write): -50, same text.
  static RstEncodeAndWriteTIFF* create(RstRead* link, OutputStorage* storage,
                                       const RstWriteTIFFOption* option);
  static RstEncodeAndWriteTIFF* create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                       const RstWriteTIFFOption* option);

  // The image as the file stores it (after any gray reversal).
  void header(RstHeader& header) override;

 protected:
  friend class RstWriteTIFF;
  RstEncodeAndWriteTIFF(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                        const RstHeader& link, int byte_order,
                        RstWriteTIFFMultiPageManager* manager, OutputStorage* storage)
      : RstWriteTIFFBridge(view, prepared, link, byte_order, manager, storage, false) {}
  ~RstEncodeAndWriteTIFF() override = default;
  // Compression 5 and any other without an encoder: -50
  // "RstEncodeAndWriteTIFF::create_encoder()".
  RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) override;

 private:
  static RstEncodeAndWriteTIFF* create(RstRead* link, const RstWriteTIFF::Target& target,
                                       const RstWriteTIFFOption* option);
  // Vertical resolution for the MR K parameter: 200 without a metric unit.
  int vertical_dpi() const;
};
