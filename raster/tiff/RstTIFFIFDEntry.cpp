/*
 * Works out how much room an entry's values need and, from that, whether the value word can be
 * narrowed to a single value of the entry's type.
 */
#include "raster/tiff/RstTIFFIFDEntry.h"

#include <cstring>

uint64_t RstTIFFIFDEntry::values_size() const {
  return uint64_t{count} * RstTIFFTypes::type_size(type);
}

bool RstTIFFIFDEntry::values_outside_entry() const { return values_size() > 4; }

uint32_t RstTIFFIFDEntry::single_value() const {
  // An out-of-line entry holds a file offset here, which must not be narrowed: one RATIONAL takes
  // 8 bytes, so the whole word is returned.
  if (count >= 2 || values_outside_entry()) return value;
  unsigned char bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);
  uint16_t half = 0;
  std::memcpy(&half, bytes, sizeof half);
  switch (type) {
    case RstTIFFTypes::kByte:
    case RstTIFFTypes::kAscii:
    case RstTIFFTypes::kUndefined:
      return bytes[0];
    case RstTIFFTypes::kShort:
      return half;
    case RstTIFFTypes::kSByte:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(bytes[0])));
    case RstTIFFTypes::kSShort:
      return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(half)));
    default:
      return value;
  }
}
