// Encode types of a pipeline link (RstHeader::encode_type) and sample formats
// (RstHeader::sample_format). They are plain int32 values in the header, so a
// header may also carry a value that no constant names (-1 for an unknown
// TIFF compression).
#pragma once

#include <cstdint>

struct RstEncodeType {
  static constexpr int32_t kUnknown = -1;       // compression not known
  static constexpr int32_t kRaw = 0;            // raw pixel lines
  static constexpr int32_t kMH = 1;             // CCITT T.4 one-dimensional
  static constexpr int32_t kMR = 2;             // CCITT T.4 two-dimensional
  static constexpr int32_t kMMR = 3;            // CCITT T.6
  static constexpr int32_t kJPEG = 4;           // JPEG
  static constexpr int32_t kJBIGT85 = 6;        // JBIG T.85
  static constexpr int32_t kJBIGT43 = 7;        // JBIG T.43
  static constexpr int32_t kByteRunLength = 9;  // byte run-length with the 0x80 escape
  static constexpr int32_t kPackBits = 10;      // PackBits
  static constexpr int32_t kGIFLZW = 11;        // GIF LZW
  static constexpr int32_t kTIFFLZW = 12;       // TIFF LZW
  static constexpr int32_t kPNG = 13;           // PNG data
  static constexpr int32_t kBMPRLE = 14;        // BMP run-length data
  static constexpr int32_t kRunLength = 15;     // run-length lines of a 1-bit image
  static constexpr int32_t kRunLengthN = 16;    // run-length lines with N-bit values
  static constexpr int32_t kEDMICS = 21;        // EDMICS run-length code
  // A PDF page of two or more image layers: it is painted as a canvas and
  // never read as one image.
  static constexpr int32_t kPDFLayers = 22;
};

struct RstSampleFormat {
  static constexpr int32_t kUnsigned = 0;    // unsigned integer; every header the library makes
  static constexpr int32_t kFixedPoint = 2;  // fixed point
  static constexpr int32_t kFloat = 3;       // floating point
};
