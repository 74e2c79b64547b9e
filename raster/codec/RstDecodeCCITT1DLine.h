// One-dimensional (modified Huffman) line decoding of ITU-T T.4 section
// 4.1: alternating white and black runs from the left edge, and the search
// for the EOL that resynchronises a damaged stream.
#pragma once

#include <cstdint>

#include "raster/codec/RstBitsGettableCodeBuffer.h"
#include "raster/codec/RstCCITTDecodeTypes.h"
#include "raster/codec/RstHuffmanCodeReader.h"

class RstDecodeCCITT1DLine {
 public:
  explicit RstDecodeCCITT1DLine(uint32_t width);
  virtual ~RstDecodeCCITT1DLine();

  // Decodes one line into `out`. On a fault the runs before it stay, and the
  // state of the failing code is kept for search_eol.
  RstCCITTLineResult decode_line(RstBitsGettableCodeBuffer& in, RstRunListWriter& out);

  // Passes over bits up to and including the next EOL: {1, 0}, or {-4 or -11, 0}
  // when the data ends first.
  virtual RstCCITTLineResult search_eol(RstBitsGettableCodeBuffer& in);

  // Reads the EOL that precedes a line. {1, 0} when it is there; {4, width}
  // when other bits came first and an EOL was found after them (`searched`
  // is set then); the failing search result when the data ended.
  RstCCITTLineResult get_eol(RstBitsGettableCodeBuffer& in, bool* searched);

  // Takes over the failing-code state of another line decoder (the
  // two-dimensional one), so that search_eol knows what was consumed.
  void set_last(int32_t code, int32_t length, bool eol) {
    last_code_ = code;
    last_length_ = length;
    last_eol_ = eol;
  }

 protected:
  RstCCITTLineResult base_search_eol(RstBitsGettableCodeBuffer& in);

 private:
  RstCCITTLineResult fail(const RstHuffmanCodeReader& reader, int32_t value);

  int32_t last_code_ = 0;  // bits the failing reader looked up
  RstHuffmanCodeReader black_;
  RstHuffmanCodeReader white_;
  int64_t width_;
  int32_t last_length_ = 0;  // length of the failing code (consumed), 0 for none
  bool last_eol_ = false;    // the failing code was an EOL, now consumed
};

class RstDecodeCCITT1DLineMH final : public RstDecodeCCITT1DLine {
 public:
  using RstDecodeCCITT1DLine::RstDecodeCCITT1DLine;
};

// In two-dimensional T.4 coding only an EOL followed by the tag bit 1 (a
// one-dimensional line) is a safe point to start again.
class RstDecodeCCITT1DLineMR final : public RstDecodeCCITT1DLine {
 public:
  using RstDecodeCCITT1DLine::RstDecodeCCITT1DLine;
  RstCCITTLineResult search_eol(RstBitsGettableCodeBuffer& in) override;
};
