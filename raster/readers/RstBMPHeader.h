// The headers of Windows bitmaps: the 14-byte file header of a BMP file and
// the bitmap information header (the 12-byte core form or the 16- to 40-byte
// form and its longer successors, read as their first 40 bytes) with the
// colour map behind it. Every multi-byte field is little-endian.
//
// Reading checks, in this order: planes 1 (else -14); the colour count and
// the bit count (1, 4, 8, 16 or 24, else -303); compression 0, 1 (RLE8) or 2
// (RLE4) (else -14), never RLE with a top-down height (-13); sizes, taken in
// 64 bits, that a reader can hold: a width and height of pixels, no more than
// 256 colours, a colour map and data that start inside the storage, and
// rows the data could fill (else -13). The status is 1 when the bitmap can be
// read.
#pragma once

#include <cstdint>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstColormap.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

class RstBMPTypes {
 public:
  static constexpr uint32_t kCompressionNone = 0;
  static constexpr uint32_t kCompressionRLE8 = 1;
  static constexpr uint32_t kCompressionRLE4 = 2;
  static constexpr uint32_t kCoreHeaderSize = 12;
  static constexpr uint32_t kInfoHeaderSize = 40;
  static constexpr uint32_t kFileHeaderSize = 14;
  static constexpr uint32_t kMaxColors = 256;
  // Largest decoded bitmap a reader takes on, as for TIFF pages.
  static constexpr uint64_t kMaxDecodedBytes = uint64_t{1} << 33;
  // Bytes of rows a byte of pixel data may stand for (an RLE run of 255
  // pixels takes two bytes). A bitmap stating more, and more than the
  // readers' common kRstStatedSizeBound, is refused (an RLE bitmap may end
  // early and leave the rest blank, a cut one is read with warnings).
  static constexpr uint64_t kMaxExpansion = 256;

  static constexpr int kBadPlanesOrCompression = -14;
  static constexpr int kBadSize = -13;
};

struct RstBMPFileHeader {
  uint16_t file_type = 0;
  uint32_t file_size = 0;
  uint32_t reserved = 0;
  uint32_t data_offset = 0;  // from the file's first byte; 0: behind the colour map
};

struct RstBMPInfoHeader {
  uint32_t size = 0;
  int32_t width = 0;
  int32_t height = 0;  // negative: rows stored top row first
  uint16_t planes = 0;
  uint16_t bit_count = 0;
  uint32_t compression = 0;
  uint32_t image_size = 0;
  uint32_t x_pels_per_meter = 0;
  uint32_t y_pels_per_meter = 0;
  bool core = false;  // the 12-byte header, with 3-byte colour entries
  uint32_t colors_used = 0;
  uint32_t colors_important = 0;
};

// Scope of the bitmap record accessors; holds nothing.
class RstBMPInfo {};

class RstBMPHeader : public RstBMPTypes,
                     public RstPrivateHeader,
                     public RstBMPFileHeader,
                     public RstBMPInfo,
                     public RstBMPInfoHeader {
 public:
  RstBMPHeader() = default;
  ~RstBMPHeader() override = default;

  // Bytes of one stored row, padded to 4 bytes, in 64 bits.
  uint64_t row_stride() const {
    return (uint64_t{bit_count} * uint64_t(width < 0 ? 0 : width) + 31) / 32 * 4;
  }
  // Rows of the bitmap: the height's magnitude.
  uint32_t rows() const {
    return height < 0 ? static_cast<uint32_t>(-int64_t{height}) : static_cast<uint32_t>(height);
  }

  CountedPointer<RstColormap> colormap;
  int status = 1;
  // Storage position of the file header (or of the information header of a
  // bare DIB), and of the first byte of the pixel data.
  int64_t start = 0;
  int64_t data_position = 0;
};

class RstReadDIBHeader : public RstBMPHeader {
 public:
  RstReadDIBHeader() = default;
  ~RstReadDIBHeader() override = default;

  // Reads the information header, checks it and reads the colour map at the
  // storage's position. The bytes read, or 0 when the status dropped below 1.
  uint32_t read_info_header(InputStorage& storage);
  // Reads the colours-used entries of the map into `colormap`; true when all
  // their bytes were there. -1 "RstReadBMPHeader::read_colormap()" when the
  // map cannot be had.
  bool read_colormap(InputStorage& storage);

  // The link header of the bitmap: 1, 4, 8 bits of one sample, 5 bits of
  // three (16-bit pixels) or 8 bits of three (24-bit pixels); the height's
  // magnitude; colour type RGB with the colour map (none above 8 bits);
  // encode type 0, or 14 for RLE.
  const RstHeader& rst_header();

 private:
  RstHeader header_;
};

class RstReadBMPHeader : public RstReadDIBHeader {
 public:
  // Reads the file header ("BM", else -12) and then the rest as a DIB.
  explicit RstReadBMPHeader(InputStorage& storage);
  ~RstReadBMPHeader() override = default;
};
