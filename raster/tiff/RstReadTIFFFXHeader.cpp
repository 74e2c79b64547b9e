/*
 * Joins the TIFF-FX field set with the IFD walk: it supplies the tag reader for the walk, new
 * headers for SubIFDs and later pages, and the rows of each strip.
 */
#include "raster/tiff/RstReadTIFFFXHeader.h"

#include <exception>
#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstReadTIFFFXHeader::RstReadTIFFFXHeader() : RstTIFFFXHeader(RstTIFFTypes::kLittleEndian) {}

// The reader is kept, so later calls, such as the one read_tree makes after a failed read, get the
// same object.
RstTIFFFXIFDReader* RstReadTIFFFXHeader::fx_reader() {
  if (!reader_) {
    reader_ = make_counted<RstTIFFFXIFDReader>(*this, directory);
    if (!reader_) rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFFXHeader::RstReadTIFFFXHeader()");
  }
  return reader_.get();
}

RstTIFFIFDReader* RstReadTIFFFXHeader::tag_reader() { return fx_reader(); }

RstReadTIFFHeaderBase* RstReadTIFFFXHeader::new_sub_header() {
  return new (std::nothrow) RstReadTIFFFXHeader();
}

bool RstReadTIFFFXHeader::strip_rows(std::vector<uint32_t>& rows) {
  if (strip_row_counts.empty()) return RstTIFFFXHeader::strip_rows(rows);
  try {
    rows = strip_row_counts;
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFHeader::tile_specs()");
    return false;
  }
  return true;
}
