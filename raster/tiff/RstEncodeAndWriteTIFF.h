// TIFF page writer that encodes raw or run-length lines strip by strip: each
// strip gets its own encoder (its own end marker, its own two-dimensional
// reference start) chosen by Compression: 2 MH without EOL, 3 MH or MR, 4
// MMR, 6 old-style JPEG (one strip) and 7 JPEG, 9 JBIG T.85, 10 JBIG T.43,
// 32773 PackBits. A Gray link is inverted first for the CCITT codings and
// T.85, which code white as 0; a GrayReverse link for T.43 and old-style
// JPEG, which code grey with 0 as black, and grey pages of a multi-page file
// are written as L* in T.43.
//
// JPEG strips are complete JPEG streams (JFIF for grey and YCbCr) at quality
// 75, or the quality, sub-sampling, mode and tables of an RstEncodeJPEGOption
// coding option. YCbCr and L*a*b* pages are sub-sampled by the coding
// option's code (2x2 without one) and YCbCrSubSampling says so; every other
// page is coded without sub-sampling. JPEG pages are written with FillOrder
// 1 whatever the option asks: their strips are byte streams that readers
// never bit-reverse.
#pragma once

#include "raster/jpeg/RstWriteJPEGOption.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFBridge.h"

class RstEncodeAndWriteTIFF : public RstWriteTIFFBridge {
 public:
  // Bad target, no option, or Compression 1: -2
  // "RstEncodeAndWriteTIFF::create()". A link that is neither raw nor
  // run-length lines, that the option cannot write, or, for JPEG, that is
  // not 8-bit samples one or three to a pixel without a colour map: -3,
  // same text.
  // Compressions no encoder exists for (except 5, which fails at the first
  // write), and a JPEG coding option whose sub-sampling code is none of the
  // four known ones for a YCbCr or L*a*b* page: -50, same text.
  static RstEncodeAndWriteTIFF* create(RstRead* link, OutputStorage* storage,
                                       const RstWriteTIFFOption* option);
  static RstEncodeAndWriteTIFF* create(RstRead* link, RstWriteTIFFMultiPageManager* manager,
                                       const RstWriteTIFFOption* option);

  // The image as the file stores it (after any gray reversal).
  void header(RstHeader& header) override;

  // The JPEG sink of one strip: the standard JPEG write preset with the
  // fields of `option` (when given), `bit_reverse` for FillOrder 2, direct
  // conversion permitted and no target colour type; see RstWriteJPEG::create.
  static RstWrite* create_jpeg_encoder(RstRead* strip, OutputStorage* storage,
                                       const RstWriteJPEGOption* option, bool bit_reverse);

  // The sink chain of one strip of a page whose header is `header` and whose
  // coding option is `coding` (may be null), by the header's Compression as
  // listed above; bit-reversed for FillOrder 2. Also the strip coder of the
  // mask of a mixed raster content page. Compression 5 and any other without
  // an encoder: -50 "RstEncodeAndWriteTIFF::create_encoder()".
  static RstWrite* create_strip_encoder(const RstWriteTIFFHeader& header,
                                        const RstCodingOption* coding, RstRead* strip,
                                        OutputStorage* storage);

 protected:
  friend class RstWriteTIFF;
  RstEncodeAndWriteTIFF(RstNestedProcess* view, const RstWriteTIFFOption& prepared,
                        const RstHeader& link, int byte_order,
                        RstWriteTIFFMultiPageManager* manager, OutputStorage* storage)
      : RstWriteTIFFBridge(view, prepared, link, byte_order, manager, storage, false) {}
  ~RstEncodeAndWriteTIFF() override = default;
  // create_strip_encoder of the page's header and coding option.
  RstWrite* create_encoder(RstRead* strip, OutputStorage* storage) override;

 private:
  static RstEncodeAndWriteTIFF* create(RstRead* link, const RstWriteTIFF::Target& target,
                                       const RstWriteTIFFOption* option);
};
