// The private header of a JFIF stream: a JPEG header whose APPn segments hold
// a JFIF ("JFIF") or JFIF extension ("JFXX") segment, with the density and
// the thumbnail they give; and the JFIF probe.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/CountedPointer.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstColormap.h"
#include "raster/jpeg/RstReadJPEGHeader.h"

// Scope of the JFIF type names; holds nothing.
class RstJFIFTypes {};

// The fields of the JFIF and JFXX segments, the last segment read winning.
class RstReadJFIFAppMarker {
 public:
  // Thumbnail kinds: none, or the JFXX extension code (a JFIF thumbnail is
  // three bytes per pixel).
  static constexpr int32_t kNoThumbnail = 0;
  static constexpr int32_t kJPEGThumbnail = 0x10;
  static constexpr int32_t kPaletteThumbnail = 0x11;
  static constexpr int32_t kRGBThumbnail = 0x13;

  // Reads the segment's bytes after "JFIF" and one more byte. Version major
  // 1 only; units 0 (reported as the warning 100), 1 or 2.
  bool read_JFIF_segment(const uint8_t* data, size_t size);
  // Reads the bytes after "JFXX" and one more byte: extension code 0x10,
  // 0x11 or 0x13 and its thumbnail.
  bool read_JFXX_segment(const uint8_t* data, size_t size);

  uint8_t version_major = 0;
  uint8_t version_minor = 0;
  int32_t units = 1;  // 0 aspect ratio only, 1 dots per inch, 2 dots per cm
  uint16_t x_density = 0;
  uint16_t y_density = 0;
  uint8_t thumbnail_width = 0;
  uint8_t thumbnail_height = 0;
  int32_t thumbnail_kind = kNoThumbnail;
  CountedPointer<RstColormap> palette;           // kind 0x11: 256 RGB entries
  std::unique_ptr<InputStorage> thumbnail_data;  // a copy of the thumbnail bytes

 private:
  // Replaces the thumbnail data by a copy of `size` bytes; false after
  // reporting -1 with `text` when it cannot be made.
  bool keep_thumbnail(const uint8_t* data, size_t size, const char* text);
};

class RstReadJFIFHeader : public RstReadJPEGHeader, public RstJFIFTypes {
 public:
  // Reads the header in strict mode, then every APPn segment that begins
  // with "JFIF" or "JFXX"; without one, or when the last one fails, the
  // status is -12.
  explicit RstReadJFIFHeader(InputStorage& storage);
  ~RstReadJFIFHeader() override;

  // Units 1: the density; units 2: dots per centimetre turned into dots per
  // inch, rounded; units 0: 0.
  int x_resolution() override;
  int y_resolution() override;
  // Grey for a one-component frame, else YCbCr (also without a frame).
  const RstColorType* color_type() override;

  RstReadJFIFAppMarker jfif;
};

class RstReadJFIF {
 public:
  // The JFIF probe: the header when the stream at the storage's position is
  // a usable JFIF stream, else null (reported unless it is simply not JFIF).
  // A null or failed storage reports -2 "RstReadJFIF::private_header()".
  static RstReadJFIFHeader* private_header(InputStorage* storage);
};
