// A TIFF-FX page header that reads itself: the header model, the IFD walk,
// and the tag reader that fills it. SubIFD headers and the headers of
// following pages are of this class.
#pragma once

#include <cstdint>
#include <vector>

#include "raster/core/CountedPointer.h"
#include "raster/tiff/RstReadTIFFHeaderBase.h"
#include "raster/tiff/RstTIFFFXHeader.h"
#include "raster/tiff/RstTIFFFXIFDReader.h"

class RstReadTIFFFXHeader : public RstTIFFFXHeader, public RstReadTIFFHeaderBase {
 public:
  // The TIFF-FX defaults in "II" order, nothing read yet.
  RstReadTIFFFXHeader();
  RstReadTIFFFXHeader(const RstReadTIFFFXHeader&) = delete;
  RstReadTIFFFXHeader& operator=(const RstReadTIFFFXHeader&) = delete;
  ~RstReadTIFFFXHeader() override = default;

  RstTIFFIFDReader* tag_reader() override;
  RstReadTIFFHeaderBase* new_sub_header() override;
  RstTIFFFXHeader& tiff_header() override { return *this; }

  // StripRowCounts as they stand when the page has them, else the TIFF 6
  // rows of each strip.
  bool strip_rows(std::vector<uint32_t>& rows) override;

  // The tag reader, made on first use.
  RstTIFFFXIFDReader* fx_reader();

 private:
  CountedPointer<RstTIFFFXIFDReader> reader_;
};
