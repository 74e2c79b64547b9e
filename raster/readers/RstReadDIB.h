// Readers of Windows bitmaps: BMP files (file header, then a device-
// independent bitmap) and bare DIBs. The probes make the headers of
// RstBMPHeader.h; RstReadDIB::create builds the chain that turns the stored
// rows into library lines:
//   uncompressed 1 bit   black-and-white map: 1-bit Gray or GrayReverse
//                        lines; any other map: 8-bit indices with the map
//                4 bits  8-bit indices with the map
//                8 bits  8-bit indices with the map
//               16 bits  5-5-5 words spread to 8-bit RGB
//               24 bits  blue-first pixels turned to RGB
//   RLE8, RLE4           decoded rows (4 bits widened to 8-bit indices)
// Bottom-up bitmaps come out top row first when `upright` is asked for. The
// readers read the caller's storage, which must outlive them.
#pragma once

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstBMPHeader.h"

struct RstReadRasterFormat;

class RstReadDIBRaw {
 public:
  // The uncompressed rows at the header's data position, each of the padded
  // stride; taken from the end backwards when `bottom_up` is set and the
  // height is positive. 16-bit pixels come as little-endian words, two bytes
  // a pixel. Null storage or header, or a failed storage: -2
  // "RstReadDIBRaw::create()".
  static RstRead* create(InputStorage* storage, RstReadDIBHeader* header, bool bottom_up);
};

class RstReadDIBRLE {
 public:
  // The RLE code from the header's data position: the image-size field's
  // bytes, or all bytes to the storage's end when it is 0. Null storage or
  // header, or a failed storage: -2 "RstReadDIBRLE::create()".
  static RstRead* create(InputStorage* storage, RstReadDIBHeader* header);
};

class RstReadDIB {
 public:
  // The DIB probe: the information header at the storage's position. Null or
  // failed storage: -2, no memory -1, a refused header its status (-12
  // silently), all "RstReadDIB::private_header()". The caller owns the
  // header.
  static RstReadDIBHeader* private_header(InputStorage* storage);
  // The chain of the table above. A null header is probed for (and dropped
  // again); none found: -12 "RstReadDIB::create()". Null or failed storage:
  // -2 with the same text. A compression other than 0, 1, 2 gives null
  // without a report. Each stage replaces the chain only when it is made.
  static RstRead* create(InputStorage* storage, RstReadDIBHeader* header, bool upright);
};

class RstReadBMP {
 public:
  // The BMP probe: the file header and then the DIB, judged as the DIB probe
  // under "RstReadBMP".
  static RstReadBMPHeader* private_header(InputStorage* storage);
  // RstReadDIB::create with the BMP header; without one the storage is
  // probed (-12 "RstReadBMP::create()" when it is not a readable BMP). Null or
  // failed storage: -2 "RstReadBMP::create()".
  static RstRead* create(InputStorage* storage, RstReadBMPHeader* header, bool upright);

  // The BMP row of the reader factory's table (upright rows).
  static const RstReadRasterFormat* raster_format();
};
