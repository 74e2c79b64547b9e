// Reads the IFDs of an Exif structure (a TIFF structure in memory, as an
// APP1 "Exif" segment holds it) through the Exif tag readers, for the tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/tiff/RstExifPrivateTagsReader.h"
#include "raster/tiff/RstExifTIFFIFDReader.h"
#include "raster/tiff/RstReadTIFFTagsBase.h"

class ExifTestIFD : public RstReadTIFFTagsBase, public RstExifTIFFHeader {
 public:
  explicit ExifTestIFD(int byte_order) : RstExifTIFFHeader(byte_order) {}
  RstTIFFIFDReader* tag_reader() override {
    if (!reader_) reader_ = std::make_unique<RstExifTIFFIFDReader>(*this, directory);
    return reader_.get();
  }

 private:
  std::unique_ptr<RstExifTIFFIFDReader> reader_;
};

class ExifTestPrivateTags : public RstReadTIFFTagsBase, public RstExif22PrivateTags {
 public:
  RstTIFFIFDReader* tag_reader() override {
    if (!reader_) reader_ = std::make_unique<RstExifPrivateTagsReader>(*this, directory);
    return reader_.get();
  }

 private:
  std::unique_ptr<RstExifPrivateTagsReader> reader_;
};

// The TIFF structure of an Exif stream: its byte order and first IFD.
struct ExifTestStructure {
  explicit ExifTestStructure(std::vector<uint8_t> tiff)
      : bytes(std::move(tiff)), storage(bytes.data(), static_cast<int64_t>(bytes.size())) {
    if (bytes.size() >= 8) {
      big = bytes[0] == 'M';
      first_ifd = big ? (uint32_t{bytes[4]} << 24 | uint32_t{bytes[5]} << 16 |
                         uint32_t{bytes[6]} << 8 | bytes[7])
                      : (uint32_t{bytes[7]} << 24 | uint32_t{bytes[6]} << 16 |
                         uint32_t{bytes[5]} << 8 | bytes[4]);
    }
  }
  int byte_order() const { return big ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian; }

  // The IFD at `offset` read into `target`; the read's result.
  unsigned read(RstReadTIFFTagsBase& target, uint32_t offset, int8_t level = 2) {
    return target.read_ifd(storage, byte_order(), offset, level);
  }

  std::vector<uint8_t> bytes;
  ByteArrayInputStorage storage;
  bool big = false;
  uint32_t first_ifd = 0;
};

// The TIFF structure of the first APP1 "Exif\0\0" segment of a JPEG stream;
// empty when there is none.
inline std::vector<uint8_t> exif_test_tiff_of(const std::vector<uint8_t>& jpeg) {
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xFF && jpeg[i + 1] != 0xDA) {
    const size_t n = size_t{jpeg[i + 2]} << 8 | jpeg[i + 3];
    if (jpeg[i + 1] == 0xE1 && n >= 8 && i + 2 + n <= jpeg.size() &&
        std::equal(jpeg.begin() + static_cast<ptrdiff_t>(i + 4),
                   jpeg.begin() + static_cast<ptrdiff_t>(i + 10), "Exif\0\0")) {
      return std::vector<uint8_t>(jpeg.begin() + static_cast<ptrdiff_t>(i + 10),
                                  jpeg.begin() + static_cast<ptrdiff_t>(i + 2 + n));
    }
    i += 2 + n;
  }
  return {};
}
