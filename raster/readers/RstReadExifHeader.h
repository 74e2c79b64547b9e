// Exif data and their private headers. An Exif structure is a TIFF structure
// whose IFD 0 describes the primary image and may point to the Exif private
// IFD (tag 34665) and the GPS IFD (34853); the private IFD may point to the
// Interoperability IFD (40965); IFD 0's next IFD is the thumbnail's. It is
// held either by a TIFF file (from the storage's position) or by the first
// APPn segment of a JPEG stream whose payload starts "Exif", from payload
// byte 6 on; its offsets count from its own start, and every one of them is
// read inside the bytes it points into (the file, or the payload alone).
// IFD walks keep the TIFF walk's protection against loops.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/jpeg/RstReadJPEGHeader.h"
#include "raster/tiff/RstExifPrivateTags.h"
#include "raster/tiff/RstExifPrivateTagsReader.h"
#include "raster/tiff/RstExifTIFFIFDReader.h"
#include "raster/tiff/RstExifTags.h"
#include "raster/tiff/RstReadTIFFHeaderBase.h"
#include "raster/tiff/RstReadTIFFImageFileDirectory.h"

class RstReadExifTIFFHeader;
class RstReadExifJPEGHeader;

// The interface of both forms. A header is deleted through this interface.
class RstReadExifHeader {
 public:
  virtual ~RstReadExifHeader() = default;

  // The image's link header (of the JPEG frame, or of IFD 0).
  virtual RstHeader& rst_header(RstHeader& header) = 0;
  // The status word: 1 accepted, above 1 a warning, -12 not Exif.
  virtual int* status() = 0;
  virtual bool is_tiff() = 0;
  // The Exif TIFF structure (the JPEG form's embedded one, or itself).
  virtual RstReadExifTIFFHeader* exif_tiff_header() = 0;
  virtual RstReadExifJPEGHeader* jpeg_header() { return nullptr; }
  // The pixel reader of the image over `storage`, which must stand where
  // the probe found the image; null after a report.
  virtual RstRead* create_reader(InputStorage* storage) = 0;
  // IFD 0's resolution in dots per inch; 0 when it gives none.
  virtual int x_dpi() = 0;
  virtual int y_dpi() = 0;
};

// The Exif private IFD's tags, with the tag reader that fills them.
class RstReadExifPrivateTags : public RstExif22PrivateTags, public RstReadTIFFTagsBase {
 public:
  RstReadExifPrivateTags() = default;
  ~RstReadExifPrivateTags() override = default;
  // Made on first use; null after -1 "RstReadExifPrivateTags::reader()".
  RstTIFFIFDReader* tag_reader() override { return reader(); }
  RstExifPrivateTagsReader* reader();

 private:
  std::unique_ptr<RstExifPrivateTagsReader> reader_;
};

// An Exif TIFF structure: IFD 0 (with its SubIFDs), the private, GPS and
// Interoperability IFDs, and the following IFDs chained as thumbnail
// headers.
class RstReadExifTIFFHeader : public RstExifTIFFHeader,
                              public RstReadExifHeader,
                              public RstReadTIFFHeaderBase {
 public:
  // Nothing read; byte order "II".
  RstReadExifTIFFHeader();
  // Reads from the storage's position (read).
  RstReadExifTIFFHeader(InputStorage& storage, int8_t check_level);
  ~RstReadExifTIFFHeader() override = default;

  // Reads the structure at the storage's position. The bytes between the
  // storage's positions after and before; 0 when the walk or the private
  // IFD could not be read. Status -12 when IFD 0 names no Exif IFD.
  unsigned read(InputStorage& storage, int8_t check_level);

  RstHeader& rst_header(RstHeader& header) override;
  int* status() override { return &(this->RstExifTIFFHeader::status); }
  bool is_tiff() override { return true; }
  RstReadExifTIFFHeader* exif_tiff_header() override { return this; }
  // The TIFF page reader of IFD 0, read again from where the structure
  // starts in `storage`.
  RstRead* create_reader(InputStorage* storage) override;
  int x_dpi() override { return RstExifTIFFHeader::x_dpi(); }
  int y_dpi() override { return RstExifTIFFHeader::y_dpi(); }

  // The tag reader of IFD 0 and the thumbnails, made on first use; null
  // after -1 "RstReadExifTIFFHeader::reader()".
  RstTIFFIFDReader* tag_reader() override { return reader(); }
  RstExifTIFFIFDReader* reader();
  RstReadTIFFHeaderBase* new_sub_header() override;
  RstTIFF6Header& tiff_header() override { return *this; }

  RstReadExifPrivateTags private_tags;
  RstReadTIFFImageFileDirectory interoperability;
  RstReadTIFFImageFileDirectory gps_info;
  // Where the structure starts in the storage it was read from.
  int64_t start = 0;

 private:
  std::unique_ptr<RstExifTIFFIFDReader> reader_;
};

// The header of IFD 1 (the thumbnail) and of any IFD after it.
class RstReadExifThumbHeader : public RstReadExifTIFFHeader {
 public:
  RstReadExifThumbHeader() = default;
  ~RstReadExifThumbHeader() override = default;
};

// A JPEG stream with an Exif segment: the JPEG header, and the Exif
// structure read from the segment's payload.
class RstReadExifJPEGHeader : public RstReadExifHeader, public RstReadJPEGHeader {
 public:
  // Reads the JPEG header (complete stream) and the first APPn payload
  // that starts "Exif"; status -12 when there is none, when it is no longer
  // than 6 bytes, or when its structure is not Exif.
  explicit RstReadExifJPEGHeader(InputStorage& storage);
  ~RstReadExifJPEGHeader() override;

  using RstReadJPEGHeader::rst_header;
  RstHeader& rst_header(RstHeader& header) override;
  int* status() override { return RstReadJPEGHeader::status(); }
  bool is_tiff() override { return false; }
  RstReadExifTIFFHeader* exif_tiff_header() override { return &exif_; }
  RstReadExifJPEGHeader* jpeg_header() override { return this; }
  // The JPEG reader over the storage as it stands (the stream's start).
  RstRead* create_reader(InputStorage* storage) override;
  int x_dpi() override { return exif_.x_dpi(); }
  int y_dpi() override { return exif_.y_dpi(); }
  int x_resolution() override { return exif_.x_dpi(); }
  int y_resolution() override { return exif_.y_dpi(); }
  // YCbCr for a frame of three components, else Gray.
  const RstColorType* color_type() override;

 private:
  // Declared before the structure read from it, so it outlives it.
  std::unique_ptr<ByteArrayInputStorage> payload_;
  RstReadExifTIFFHeader exif_;
};

class RstReadExifJPEG {
 public:
  // The Exif JPEG probe: the header, or null (reported unless it is simply
  // not Exif), "RstReadExifJPEG::private_header()". The storage is back at
  // its position whatever the result.
  static RstReadExifJPEGHeader* private_header(InputStorage* storage);
};

class RstReadExifTIFF {
 public:
  // The Exif TIFF probe, check level 3, "RstReadExifTIFF::private_header()";
  // the storage is left where the reading ended.
  static RstReadExifTIFFHeader* private_header(InputStorage* storage);
};
