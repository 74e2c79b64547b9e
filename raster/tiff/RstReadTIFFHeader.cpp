/*
 * Each constructor runs one walk of the base class to its end and drops the returned byte count,
 * so status and the filled fields are the only result a caller gets.
 */
#include "raster/tiff/RstReadTIFFHeader.h"

RstReadTIFFHeader::RstReadTIFFHeader(InputStorage& storage, int8_t check_level) {
  read_all_pages(storage, check_level);
}

RstReadTIFFHeader::RstReadTIFFHeader(InputStorage& storage, uint32_t page, bool with_sub_ifds,
                                     int8_t check_level) {
  read_page(storage, page, with_sub_ifds, check_level);
}

RstReadTIFFHeader::RstReadTIFFHeader(InputStorage& storage, int byte_order, uint32_t offset,
                                     bool with_sub_ifds, int8_t check_level) {
  read(storage, byte_order, offset, with_sub_ifds, check_level);
}
