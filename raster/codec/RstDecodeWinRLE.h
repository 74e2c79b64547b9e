// Decoder nodes: the RLE8 and RLE4 compression of Windows bitmaps to raw rows
// of 8 or 4 bits per pixel.
#pragma once

#include <cstdint>

#include "raster/codec/RstLinkCodeSource.h"
#include "raster/codec/RstWinRLEDecoder.h"
#include "raster/core/RstProcess.h"

class RstDecodeWinRLE : public RstProcess {
 public:
  // The input's header (the bitmap's) as raw rows.
  void header(RstHeader& header) override;
  void reset() override;

 protected:
  RstDecodeWinRLE(RstRead* input);
  ~RstDecodeWinRLE() override;
  bool initiate() override;

  // One row through `decode_row`; malformed data gives blank rows from there
  // on, each with a warning (code 4) that names `text`.
  template <class Decoder>
  unsigned read_row(Decoder& decoder, void* row, const char* text);

  int32_t status_ = 1;
  uint32_t lines_left_;
  uint32_t height_;
  RstLinkCodeSource source_;
  RstCodeBuffer code_;
};

class RstDecodeWinRLE8 : public RstDecodeWinRLE {
 public:
  // Guard form. A null input reports -2, an input that is not 8 bits of one
  // sample (or whose row would not fit) -3, "RstDecodeWinRLE8::create()".
  static RstRead* create(RstRead* input);
  unsigned read(void* row) override;
  void reset() override;

 protected:
  explicit RstDecodeWinRLE8(RstRead* input);
  ~RstDecodeWinRLE8() override;

 private:
  RstWinRLEDecoder<8> decoder_;
};

class RstDecodeWinRLE4 : public RstDecodeWinRLE {
 public:
  // As RstDecodeWinRLE8, for 4 bits: "RstDecodeWinRLE4::create()".
  static RstRead* create(RstRead* input);
  unsigned read(void* row) override;
  void reset() override;

 protected:
  explicit RstDecodeWinRLE4(RstRead* input);
  ~RstDecodeWinRLE4() override;

 private:
  RstWinRLEDecoder<4> decoder_;
};
