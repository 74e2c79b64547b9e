// The header of an EDMICS MMR file: three big-endian records (a 132-byte
// file descriptor, a 476-byte second record and a 132-byte third record that
// holds the image size), then T.6 (MMR) code from offset 740 to the end of
// the file, its bytes holding their bits least significant first.
#pragma once

#include <array>
#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

struct RstEDMICSMMRTypes {
  static constexpr int64_t kFileDescBytes = 132;
  static constexpr int64_t kSecondRecordBytes = 476;
  static constexpr int64_t kThirdRecordBytes = 132;
  static constexpr int64_t kHeaderBytes = kFileDescBytes + kSecondRecordBytes + kThirdRecordBytes;
};

// Each record is accepted when its kind is its own (-1, -2, -3) or, failing
// that, the word after it is 1.
struct RstEdmicsMMRFileDesc {
  int16_t kind = -1;
  uint16_t word = 1;
  std::array<uint16_t, 20> words{};
  uint16_t word44 = 1;
  uint16_t word46 = 0;
  uint32_t record_length = 132;
  std::array<uint32_t, 20> dwords{};
  // 1 read; -11 cut short; -12 not EDMICS.
  int status = 1;
};

struct RstEdmicsMMRSecondRecord {
  int16_t kind = -2;
  uint16_t word = 1;
  std::array<uint8_t, 24> text24{};
  std::array<uint8_t, 20> text20{};
  std::array<uint8_t, 80> text80{};
  std::array<uint8_t, 4> text4a{};
  std::array<uint8_t, 4> text4b{};
  std::array<uint8_t, 4> text4c{};
  std::array<uint8_t, 12> text12{};
  std::array<uint8_t, 16> text16{};
  uint16_t word168 = 0;
  std::array<uint8_t, 8> text8a{};
  std::array<uint8_t, 8> text8b{};
  std::array<uint8_t, 24> text24b{};
  std::array<uint8_t, 256> text256{};
  uint16_t word466 = 0;
  uint32_t record_length = 476;
  uint32_t word472 = 0;
  int status = 1;
};

struct RstEdmicsMMRThirdRecord {
  int16_t kind = -3;
  uint16_t word = 1;
  std::array<uint16_t, 4> words{0, 0, 0, 2};
  uint8_t byte12 = 0;
  uint8_t byte13 = 0;
  std::array<uint8_t, 16> text16{};
  uint16_t word30 = 0;
  std::array<uint8_t, 80> text80{};
  uint32_t record_length = 132;
  uint32_t word116 = 0;
  uint32_t word120 = 0;
  uint32_t height = 0;  // lines
  uint32_t width = 0;   // pixels per line
  int status = 1;
};

class RstReadEdmicsMMRFileDesc : public RstEdmicsMMRFileDesc {
 public:
  // Reads the file descriptor at the storage's position; returns the bytes
  // read, or 0 when nothing was. A storage too short for the kind and the
  // word is not EDMICS (-12); so is a failed test; a record cut short after
  // them is -11.
  int64_t read(InputStorage& storage);
};

class RstEdmicsMMRHeader : public RstEDMICSMMRTypes, public RstPrivateHeader {
 public:
  // The link header of the coded image: 1-bit MMR lines, 1 = black.
  RstHeader raster_header() const;

  RstReadEdmicsMMRFileDesc file_desc;
  RstEdmicsMMRSecondRecord second;
  RstEdmicsMMRThirdRecord third;
  // 1 accepted; -11 cut short; -12 not EDMICS MMR; -13 an image without
  // pixels or beyond the readers' size limit.
  int status = 1;
};

class RstReadEdmicsMMRHeader : public RstEdmicsMMRHeader {
 public:
  // Reads the three records at the storage's position and leaves it at the
  // first code byte (on success). Reading stops at the first record that
  // fails; its status becomes the header's.
  explicit RstReadEdmicsMMRHeader(InputStorage& storage);
};
