// Reader of an image stored coded in strips or tiles: each record gets a
// decoder chosen by the image's encode type over exactly the record's coded
// bytes, and the records of a row are joined as RstReadTilesAndAlignX does.
// CCITT strips (MH, MR, MMR) come out as run-length lines, PackBits, LZW,
// JPEG, JBIG (T.85 and T.43) and uncompressed strips as raw lines.
#pragma once

#include <cstdint>

#include "raster/codec/RstCodingOption.h"
#include "raster/core/CountedPointer.h"
#include "raster/readers/RstReadTilesAndAlignX.h"

class RstReadAndDecodeCodeTiles : public RstReadTilesAndAlignX {
 public:
  // `header` is the whole image with the encode type of its strips; `option`
  // the coding option of the strips (may be empty). A null storage or empty
  // record table: -2 "RstReadAndDecodeCodeTiles::create()". An encode type
  // without a strip decoder here: -305 "RstReadAndDecodeCodeTiles::header()".
  static RstRead* create(InputStorage* storage, const RstHeader& header,
                         CountedPointer<RstTileSpecArray> tiles,
                         CountedPointer<RstCodingOption> option, bool bit_reverse);

  // The encode type of the lines an image of `encode_type` gives: 0 stays 0,
  // MH, MR and MMR give run-length lines, the byte codings raw lines; -1 for
  // one without a strip decoder.
  static int32_t link_encode_type(int32_t encode_type);

  // The image with the encode type of its decoded lines.
  void header(RstHeader& header) override;
  // The largest line any strip of this image gives (a run-length line of the
  // width, or a raw line), the same before and after the first read.
  unsigned line_bytes() override { return line_bytes_; }
  // The decoder of the next record, checked against the record's size. A
  // record whose offset the storage cannot reach: -11; a decoder whose
  // lines differ from the record: -3 "RstReadAndDecodeCodeTiles::next_link()
  // -  header of tile or strip is invalid.", or warning 3 for another colour
  // type only.
  RstRead* next_link() override;

 protected:
  RstReadAndDecodeCodeTiles(InputStorage* storage, const RstHeader& header,
                            CountedPointer<RstTileSpecArray> tiles,
                            CountedPointer<RstCodingOption> option, bool bit_reverse,
                            uint32_t line_bytes);
  ~RstReadAndDecodeCodeTiles() override = default;

  // Checks the arguments; the largest line in `line_bytes`. False after a
  // report.
  static bool check(InputStorage* storage, const RstHeader& header,
                    const CountedPointer<RstTileSpecArray>& tiles, uint32_t& line_bytes);

 private:
  // The decoder of `byte_count` bytes of coded data (0: to the end) at the
  // storage's position; null after a report.
  RstRead* decoder(const RstHeader& tile, uint32_t byte_count);
  // The JPEG decoder of a strip of `byte_count` bytes (0: to the end).
  RstRead* jpeg_decoder(uint32_t byte_count);

  uint32_t line_bytes_;
  CountedPointer<RstCodingOption> option_;
};
