// The TIFF page reader: the probe of TIFF and TIFF-FX files and the readers of
// their pages. A page becomes a strip reader with the decoder of its
// Compression, followed by the adaptations the rest of the library expects:
// run-length lines expanded to packed pixels, 1-bit colour samples widened to
// 8 bits, samples beyond the colour type's channels dropped. The reader reads
// the storage at the strips' absolute offsets: the storage must stay open, and
// be used by no one else, while the reader lives; the header may go as soon
// as a create returns.
#pragma once

#include <cstdint>
#include <string>

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/RstTIFFTypes.h"

struct RstReadRasterFormat;

class RstReadTIFF : public RstTIFFTypes, public RstTIFFFXTypes, public RstTIFF6Types {
 public:
  // Page `page` (from 1). Reader switch 0 off: null without a report. Null or
  // failed storage, or page 0: -2; no such page or no TIFF data: -12,
  // "RstReadTIFF::create()".
  static RstRead* create(InputStorage* storage, unsigned page);
  // The page of `header` (the caller keeps it); a null header reads the first
  // page. With `keep_run_length`, CCITT pages stay run-length lines.
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header, bool keep_run_length);
  // For the TIFF pages of Exif files: no switch is read and run-length lines
  // are always expanded. Null header: -2.
  static RstRead* create(InputStorage* storage, RstReadTIFFHeader* header);

  // The probe: the header of page `page` (0 the first page with the pages
  // behind it), judged by check_header; null when it is rejected. Null or
  // failed storage: -2, no memory: -1, "RstReadTIFF::private_header()".
  static RstReadTIFFHeader* private_header(InputStorage* storage, unsigned page,
                                           int8_t check_level);
  static RstReadTIFFHeader* private_header(InputStorage* storage, int8_t check_level);
  // The judgement of a probed header: the reader switches of TIFF (0), TIFF-FX
  // MRC layers (3), JBIG T.43 (1) and T.85 (2) pages silently reject when
  // off; then status 1 accepts, above 1 accepts with the warning reported
  // under `source`, -12 and -206 reject silently, any other is reported and
  // rejects.
  static bool check_header(RstReadTIFFHeader* header, const std::string& source);

  // The TIFF row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();

  // The maker of the composed-page reader of TIFF-FX mixed raster content
  // pages, which lives above this reader; create hands such pages to it.
  // Until one is registered those pages are refused with -50.
  using MRCReaderMaker = RstRead* (*)(InputStorage* storage, RstReadTIFFHeader* header,
                                      bool scale_by_mask);
  static void register_mrc_reader(MRCReaderMaker maker);

 protected:
  RstReadTIFF() = default;
  virtual ~RstReadTIFF() = default;
};
