#include "raster/tiff/RstWriteTIFFImageFileHeader.h"

void RstWriteTIFFImageFileHeader::encode(std::vector<uint8_t>& bytes) const {
  const bool little = rst_tiff_is_little_endian(byte_order) != 0;
  auto put = [&bytes, little](uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
      const int shift = little ? 8 * i : 8 * (size - 1 - i);
      bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
  };
  put(byte_order, 2);
  put(magic, 2);
  put(first_ifd_offset, 4);
}
