// Reader node of LZW-coded lines in a storage: TIFF Compression 5 strips and
// tiles (early change, codes most significant bit first unless the bit order
// says otherwise) and bare GIF-flavoured LZW data. The coded data run from
// the storage's position at creation over the given byte count, or to the
// storage's end without one; the node hands out the header it was given, as
// raw lines.
#pragma once

#include <cstdint>

#include "raster/codec/RstReadRasterTamsel.h"
#include "raster/core/RstHeader.h"

class RstReadLZW23 : public RstReadRasterTamsel {
 public:
  // `header` describes the coded data (encode type 11 GIF LZW or 12 TIFF
  // LZW); `line_size` the bytes of one decoded line, at least the header's
  // line; `min_code_size` 1 to 8; `bit_order` 1 for codes packed least
  // significant bit first, 0 most significant first; `early_change` non-zero
  // for the TIFF flavour; `byte_count` the coded bytes (a strip's byte
  // count), 0 for all to the storage's end: data that lack an end code then
  // end at the strip instead of running on into what follows it. Null after
  // a report, "RstReadLZW23::create()":
  //   -2 a null or failed storage, a line size of 0 or below the header's
  //      line, a minimum code size outside 1 to 8, a bit order other than
  //      0 and 1;
  //   -3 a header without width, height, bits, samples or colour type, or
  //      of another encode type.
  // The decoder is made at initiation (failures reported there, -3 for a
  // stated size far beyond what the coded bytes could stand for:
  // rst_lzw_check_fill).
  static RstReadLZW23* create(InputStorage* storage, const RstHeader& header, int32_t line_size,
                              int32_t min_code_size, int32_t bit_order, uint8_t early_change,
                              uint32_t byte_count = 0);
  // The TIFF strip readers' entry: create with the flag narrowed to a byte.
  static RstReadLZW23* create_for_storage(InputStorage* storage, const RstHeader& header,
                                          int32_t line_size, int32_t min_code_size,
                                          int32_t bit_order, int32_t early_change,
                                          uint32_t byte_count = 0);

  // The given header with encode type 0.
  void header(RstHeader& header) override { header = header_; }
  // The decoded line size (which may exceed the header's line).
  unsigned line_bytes() override { return static_cast<unsigned>(line_size_); }

 protected:
  RstReadLZW23(InputStorage* storage, const RstHeader& header, int32_t line_size,
               int32_t min_code_size, int32_t bit_order, uint8_t early_change, uint32_t byte_count);
  ~RstReadLZW23() override = default;

  // The LZW decoder over the whole data. It is told of lines of line_size
  // bytes (8-bit samples), whatever the pixels, so every layout the header
  // can hold is decoded.
  TamselObject* create_decoder() override;

 private:
  int32_t line_size_;
  int32_t min_code_size_;
  int32_t bit_order_;
  uint8_t early_change_;
  RstHeader header_;
};
