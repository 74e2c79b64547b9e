// The tag-reader protocol: reads one directory, offers every entry to the
// tag reader, which stores the tags it knows into its target, and then lets
// it check and repair the target as a whole. Also the type checks that the
// tag readers run before they store a value.
#pragma once

#include <cstdint>

#include "raster/core/CountedPointer.h"
#include "raster/core/RstHeader.h"
#include "raster/tiff/RstReadTIFFImageFileDirectory.h"

// The field-type sets a tag accepts (first word) and tolerates with warning 13.
enum class RstTIFFTypeCheck {
  kByte,
  kAscii,
  kShort,
  kLong,
  kRational,
  kUndefined,
  kSRational,
  kShortOrLong,
  kByteOrShort,
  kByteShortOrLong,
  kLongOrIFD,
  kLongOrRational,
};

class RstTIFFIFDReader {
 public:
  // The image a page embeds (the JPEG stream of an old-style JPEG page): its
  // link attributes and its resolution in dots per inch.
  class NestedInfo : public RstHeader {
   public:
    NestedInfo() = default;
    ~NestedInfo() override = default;
    uint32_t x_resolution = 0;
    uint32_t y_resolution = 0;
  };

  // Bits of the type sets: bit (code - 1) for codes 1 to 13; every other
  // code counts as LONG.
  static constexpr unsigned kByteBit = 1;
  static constexpr unsigned kAsciiBit = 2;
  static constexpr unsigned kShortBit = 4;
  static constexpr unsigned kLongBit = 8;
  static constexpr unsigned kRationalBit = 16;
  static constexpr unsigned kSByteBit = 32;
  static constexpr unsigned kUndefinedBit = 64;
  static constexpr unsigned kSShortBit = 128;
  static constexpr unsigned kSLongBit = 256;
  static constexpr unsigned kSRationalBit = 512;
  static constexpr unsigned kFloatBit = 1024;
  static constexpr unsigned kDoubleBit = 2048;
  static constexpr unsigned kIFDBit = 4096;
  static constexpr unsigned type_bit(uint32_t type) {
    return type >= 1 && type <= 13 ? 1u << (type - 1) : kLongBit;
  }

  explicit RstTIFFIFDReader(RstReadTIFFImageFileDirectory& directory) : directory_(directory) {}
  RstTIFFIFDReader(const RstTIFFIFDReader&) = delete;
  RstTIFFIFDReader& operator=(const RstTIFFIFDReader&) = delete;
  virtual ~RstTIFFIFDReader() = default;

  // Reads the directory at the stream's position, offers every entry to
  // take_entry and checks the target. True only when every entry was taken
  // and the check passed; an entry of an unknown tag makes it false although
  // everything else was stored and checked.
  virtual bool read(RstTIFFDataInput& in, int8_t check_level);
  // Checks and repairs the target as a whole; the base has nothing to check.
  virtual bool validate_consistency(int8_t check_level, RstTIFFDataInput& in);
  // Stores one entry into the target; true when the tag is one it knows.
  virtual bool take_entry(const RstReadTIFFIFDEntry& entry, RstTIFFDataInput& in) = 0;
  // Reads what the page embeds; the base embeds nothing.
  virtual bool create_nested_info(int8_t check_level, RstTIFFDataInput& in);
  // Whether the directory read reports its failures.
  virtual bool reports_ifd_errors() const { return false; }

  // True without a report when the entry's type is in `allowed`; else warns
  // 13 and answers true when it is in `tolerated`, or reports -13 and
  // answers false.
  static bool check_tag_type(unsigned allowed, unsigned tolerated,
                             const RstReadTIFFIFDEntry& entry);
  // check_tag_type with one of the fixed type sets.
  static bool check_tag_type(RstTIFFTypeCheck check, const RstReadTIFFIFDEntry& entry);

  const NestedInfo* nested_info() const { return nested_info_.get(); }
  // Whether the last read got the directory itself (false: nothing was taken).
  bool directory_read() const { return directory_read_; }

 protected:
  RstReadTIFFImageFileDirectory& directory_;
  CountedPointer<NestedInfo> nested_info_;

 private:
  bool directory_read_ = false;
};
