/*
 * Builds the 8 header bytes in memory first, so the storage receives the whole header in one write
 * call.
 */
#include "raster/tiff/RstWriteTIFFImageFileHeader.h"

#include "raster/core/RstStatusCenter.h"
#include "raster/tiff/RstTIFFByteSink.h"

void RstWriteTIFFImageFileHeader::encode(std::vector<uint8_t>& bytes) const {
  RstTIFFByteSink out(bytes, rst_tiff_is_little_endian(byte_order) != 0);
  out.put16(static_cast<uint16_t>(byte_order));
  out.put16(static_cast<uint16_t>(magic));
  out.put32(first_ifd_offset);
}

int64_t RstWriteTIFFImageFileHeader::write(OutputStorage& out) const {
  std::vector<uint8_t> bytes;
  bytes.reserve(8);
  encode(bytes);
  // The result is the distance the position moved, so a header written past the start of the
  // storage still gives 8.
  const int64_t start = out.tell();
  if (out.write(bytes.data(), static_cast<int64_t>(bytes.size())) !=
      static_cast<int64_t>(bytes.size())) {
    rst_report(-11, "RstWriteTIFFImageFileHeader::write()");
    return 0;
  }
  return out.tell() - start;
}
