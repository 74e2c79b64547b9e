// The PDF front of the reader factory: the probe of an image-only PDF page
// (its RstReadPDFHeader) and the page's reader, the page's MRC canvas
// painted at its own size. The PDF core reads the file by its name, so both
// work only on a named file storage and decline any other storage silently
// (a PDF held in memory is simply not this format, and the factory goes on
// to the formats after it). Both are off, silently, while reader switch 12
// of the status centre is off.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/mrc/RstReadPDFHeader.h"

struct RstReadRasterFormat;

class RstReadPDF {
 public:
  // The status centre's reader switch of PDF files.
  static constexpr size_t kReaderSwitch = 12;

  // The header of page `page` (from 1; 0 asks for page 1 with the headers of
  // all further pages chained) of the PDF file behind the storage, owned by
  // the caller, or null. Null or failed storage: -2
  // "RstReadPDF::private_header()"; no memory: -1 with the same text; data
  // that are not a PDF file: null silently; a page beyond the document: the
  // header's report (-206). A header is answered with its status, which may
  // describe a file the reader refuses (-50 encrypted or unsupported, -105
  // a page without images).
  static RstReadPDFHeader* private_header(InputStorage* storage, unsigned page);
  // The reader of page `page` (from 1): the page's canvas painted at scale
  // 1 with linear scaling. Null or failed storage, or page 0: -2
  // "RstReadPDF::create()"; a refused file or page: the page reader's
  // report, and null. The storage must outlive the reader.
  static RstRead* create(InputStorage* storage, unsigned page);
  // The reader of the header's page, page 1 without a header or for a
  // header of page 0; the header stays with the caller.
  static RstRead* create(InputStorage* storage, RstReadPDFHeader* header);

  // The PDF row of the reader factory's table.
  static const RstReadRasterFormat* raster_format();
};
