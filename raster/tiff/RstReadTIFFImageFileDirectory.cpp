#include "raster/tiff/RstReadTIFFImageFileDirectory.h"

#include <exception>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

unsigned RstReadTIFFImageFileDirectory::read(RstTIFFDataInput& in, bool report) {
  uint16_t count = 0;
  in.read_u16(count);
  if (count == 0 || count > kMaxEntries) {
    if (report) {
      rst_report(RST_STATUS_IO_ERROR, "RstReadTIFFImageFileDirectory::read() - can't get # of IFD");
    }
    return 0;
  }
  try {
    entries.resize(count);
  } catch (const std::exception&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstReadTIFFImageFileDirectory::read()");
    return 0;
  }
  for (RstReadTIFFIFDEntry& entry : entries) {
    if (!entry.read(in, report)) return 0;
  }
  // A short next-IFD field ends the chain here, so no offset of an earlier
  // read is followed by mistake.
  if (!in.read_u32(next_ifd_offset)) {
    next_ifd_offset = 0;
    if (report) {
      rst_report(RST_STATUS_IO_ERROR,
                 "RstReadTIFFImageFileDirectory::read() - can't get Next IFD Offset.");
    }
  }
  return count;
}
