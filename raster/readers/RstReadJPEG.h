// The JPEG front: finds which kind of JPEG stream stands at a storage's
// position and builds the JPEG decoder's reader for it. The kinds are tried
// in this order, each from the same position: JFIF (an APPn "JFIF" or "JFXX"
// segment), JPEG fax (APP1 "G3FAX" first), Exif (an APPn "Exif" payload), and
// any complete stream (SOI first, tables present).
//
// An instance is a creator that decodes with one coding option, for the
// readers that make their inner reader through a creator
// (RstInputOwningRead<RstReadJPEG>, RstReadProcessBridge<RstReadJPEG>).
#pragma once

#include "raster/codec/RstJPEGOption.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/core/RstReadProcessBridge.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/tiff/RstTIFF6IFDReader.h"

struct RstReadRasterFormat;

class RstReadJPEG {
 public:
  // `option` (may be null) stays the caller's and must outlive the readers
  // made with it.
  explicit RstReadJPEG(const RstJPEGOption* option = nullptr) : option_(option) {}

  // The header of the first kind that accepts the stream, or null (reported
  // by the kind's probe unless the stream is simply not of it). Null
  // storage: -2 "RstReadJPEG::private_header()". An accepted stream leaves
  // the storage at its position.
  static RstReadJPEGHeader* private_header(InputStorage* storage);
  // The decoder's reader of the stream from the storage's position (the
  // header is not needed). Null storage: -2 "RstReadJPEG::create()".
  static RstRead* create(InputStorage* storage, RstReadJPEGHeader* header,
                         const RstJPEGOption* option);
  // The creator form, with the instance's option.
  RstRead* create(InputStorage* storage) const;

  // The JPEG row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();
  // The probe of the JPEG streams TIFF pages embed, for
  // RstTIFF6IFDReader::set_jpeg_probe.
  static const RstTIFFJPEGProbe* embedded_probe();

 private:
  const RstJPEGOption* option_;
};

// The reader of the JPEG stream a node produces.
template <>
RstRead* RstReadProcessBridge<RstReadJPEG>::create(RstRead* node);
