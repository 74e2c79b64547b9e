// Reads a TIFF file built in memory through RstReadTIFFHeader, for the
// reader tests.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/tiff/RstReadTIFFHeader.h"
#include "raster/tiff/testing/TiffTestFile.h"

// A bilevel, uncompressed, one-strip page of `width` x `length` at 200 dpi
// whose strip lies at `strip` (the bytes need not be there).
inline std::vector<TiffTestEntry> tiff_test_page(uint32_t strip, uint32_t width = 64,
                                                 uint32_t length = 4) {
  return {{256, 3, {width}},  {257, 3, {length}}, {258, 3, {1}},
          {259, 3, {1}},      {262, 3, {0}},      {273, 4, {strip}},
          {277, 3, {1}},      {278, 3, {length}}, {279, 4, {(width + 7) / 8 * length}},
          {282, 5, {200, 1}}, {283, 5, {200, 1}}, {296, 3, {2}}};
}

// Removes every entry of `tag`.
inline void tiff_test_drop(std::vector<TiffTestEntry>& entries, uint16_t tag) {
  std::erase_if(entries, [tag](const TiffTestEntry& e) { return e.tag == tag; });
}

// Replaces the entry of `tag` (or adds it) with `entry`.
inline void tiff_test_set(std::vector<TiffTestEntry>& entries, const TiffTestEntry& entry) {
  tiff_test_drop(entries, entry.tag);
  entries.push_back(entry);
}

class TiffTestRead {
 public:
  explicit TiffTestRead(std::vector<uint8_t> bytes)
      : bytes_(std::move(bytes)), storage_(bytes_.data(), static_cast<int64_t>(bytes_.size())) {}

  std::unique_ptr<RstReadTIFFHeader> page(uint32_t n, int8_t level = 2, bool sub_ifds = true) {
    storage_.rewind();
    return std::make_unique<RstReadTIFFHeader>(storage_, n, sub_ifds, level);
  }
  std::unique_ptr<RstReadTIFFHeader> all(int8_t level = 2) {
    storage_.rewind();
    return std::make_unique<RstReadTIFFHeader>(storage_, level);
  }
  std::unique_ptr<RstReadTIFFHeader> at(uint32_t offset, int8_t level = 2, bool sub_ifds = true) {
    const int order = bytes_[0] == 'M' ? RstTIFFTypes::kBigEndian : RstTIFFTypes::kLittleEndian;
    return std::make_unique<RstReadTIFFHeader>(storage_, order, offset, sub_ifds, level);
  }
  ByteArrayInputStorage& storage() { return storage_; }

 private:
  std::vector<uint8_t> bytes_;
  ByteArrayInputStorage storage_;
};
