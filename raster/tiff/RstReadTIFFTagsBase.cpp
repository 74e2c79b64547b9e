#include "raster/tiff/RstReadTIFFTagsBase.h"

#include "raster/tiff/RstTIFFIFDReader.h"

unsigned RstReadTIFFTagsBase::read_ifd(InputStorage& storage, int byte_order, uint32_t offset,
                                       int8_t check_level) {
  storage.seek(offset);
  const int64_t start = storage.tell();
  RstTIFFDataInput in(&storage, rst_tiff_order_code(byte_order));
  RstTIFFIFDReader* reader = tag_reader();
  if (reader == nullptr || !reader->read(in, check_level)) return 0;
  // A read that ends where it began (values lying back at the IFD) still
  // succeeded, so it never answers 0.
  const unsigned moved = static_cast<unsigned>(storage.tell() - start);
  return moved != 0 ? moved : 1;
}
