// The attributes of one page of an image file, read by the formats' probes
// without building a reader pipeline: the page's image header, its
// resolution in dots per inch, the file format and, on request, the number
// of pages. The preview asks it whether a file can be opened, how large and
// how fine a page is and how many pages the file has.
//
// The probes run in a fixed order, each only while its reader switch of the
// status centre is on (a snapshot taken when create starts) and each from
// the storage's position at the call:
//   TIFF and TIFF-FX (switch 0), any page;
//   PDF (12), any page, on a named file storage only;
//   page 1 only: JFIF (4), BMP (6), Exif (5), JPEG fax (4), PNG (7),
//   Sun raster (10), EDMICS MMR (8), EDMICS RLC (9), CALS type 1 (11),
//   GIF (13), any other JPEG stream (4, named "JFIF").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "preview/pivlen/RstImageFormat.h"
#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"
#include "raster/tiff/RstReadTIFFHeader.h"

class RstImageInfo : public RstHeader {
 public:
  // The information of page `page` (from 1) of the image at the storage's
  // position; the caller deletes it. Null storage, failed storage or page 0:
  // -2 "RstImageInfo::create()". No probe takes the data, or a page above 1
  // of a one-page format: null without a report. A probe's own reports (a
  // damaged file) pass through. The storage is back at its position on
  // every way out, an exception included, and is not owned: it must stay
  // open while page_count may still run for the first time.
  static RstImageInfo* create(InputStorage* storage, unsigned page);

  // The information of a TIFF page whose header the caller has read and
  // judged (RstReadTIFF::check_header), which the info takes over, in a file
  // of `page_count` pages (at least 1). Null header: -2; no memory: -1.
  static RstImageInfo* create_tiff(InputStorage* storage, RstReadTIFFHeader* header,
                                   int page_count);

  ~RstImageInfo() override = default;
  RstImageInfo(const RstImageInfo&) = delete;
  RstImageInfo& operator=(const RstImageInfo&) = delete;

  // Pages of the file, at least 1: a TIFF file's chain of page IFDs
  // (counted by the bounded IFD walk, so no loop and no more IFDs than the
  // file can hold), a PDF file's page count (told by the PDF probe, so not
  // counted again), 1 for any other format. Counted once from the position
  // the info was made at, then cached; the storage's position is kept.
  int page_count();
  RstImageFormat format() const { return format_; }
  std::string format_name() const { return format_.name(); }
  // The name of the encode type: "Raw", "MH", "MR", "MMR", ...; "Unknown"
  // for a type without one.
  std::string compression_name() const;
  // "Index Color" for a colour-mapped image, else the name of the colour
  // type ("default_gray", "default_rgb", ...); "Unknown" for any other.
  std::string color_space_name() const;

  // The probe's header of the format that matched (owned by the info).
  RstPrivateHeader* private_header() const { return private_header_.get(); }
  InputStorage* storage() const { return storage_; }

  // Dots per inch; 0 when the file gives none.
  int32_t x_resolution = 0;
  int32_t y_resolution = 0;

 private:
  RstImageInfo(InputStorage* storage, int64_t start, const RstHeader& header, int32_t x, int32_t y,
               RstImageFormat format, RstPrivateHeader* private_header);

  RstImageFormat format_;
  InputStorage* storage_;
  // Where the image starts in the storage.
  int64_t start_;
  int32_t page_count_ = 0;
  std::unique_ptr<RstPrivateHeader, RstPrivateHeaderRelease> private_header_;
};
