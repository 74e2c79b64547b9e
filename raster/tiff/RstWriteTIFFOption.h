// The preset a TIFF writer gives every page it writes: resolution,
// Compression, rows per strip and the coding option of its encoder. It is a
// write header itself, so any field a caller sets on it (byte order, fill
// order, T4Options, strings, TIFF-FX fields) goes into the written IFD unless
// the writer decides that field.
#pragma once

#include "raster/codec/RstCodingOption.h"
#include "raster/core/CountedPointer.h"
#include "raster/tiff/RstWriteTIFFHeader.h"

class RstWriteTIFFOption : public RstWriteTIFFHeader {
 public:
  // Encode types 0 raw, 1 MH, 2 MR, 3 MMR, 4 JPEG, 6 JBIG T.85, 7 JBIG T.43
  // and 10 PackBits can be written. Zero resolutions, another encode type, or
  // a coding option of another type are refused (-2): the option then keeps
  // the header defaults.
  RstWriteTIFFOption(unsigned x_resolution, unsigned y_resolution, int encode_type,
                     unsigned rows_per_strip = 0, const RstCodingOption* coding_option = nullptr);
  // Copies share the coding option.
  RstWriteTIFFOption(const RstWriteTIFFOption&) = default;
  RstWriteTIFFOption& operator=(const RstWriteTIFFOption&) = default;
  ~RstWriteTIFFOption() override = default;

  // The option's own copy of the coding option given to it, or empty.
  CountedPointer<RstCodingOption> encoder_option;

 protected:
  // A copy of a write header's fields with no coding option, for the MRC
  // option made from a plain preset.
  explicit RstWriteTIFFOption(const RstWriteTIFFHeader& header);
};
