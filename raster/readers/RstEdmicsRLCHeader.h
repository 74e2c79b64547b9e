// The header of an EDMICS RLC file: a 4-byte big-endian tag that selects one
// of two tagged forms, then EDMICS run-length code to the end of the file.
//   "Sane": height (16 bits) at 4, width (16 bits) at 6, a kept word at 270;
//           the code starts at 524.
//   "RLC\0": a word (32 bits) at 4, height at 8, width at 10, a word at 12
//           (its low 16 bits kept), a count n at 16, n x 8 bytes passed
//           over, a word at 20 + 8n; the code starts at 24 + 8n.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstPrivateHeader.h"

struct RstEDMICSRLCTypes {
  static constexpr uint32_t kTagSane = 0x53616E65;  // "Sane"
  static constexpr uint32_t kTagRLC = 0x524C4300;   // "RLC" and a zero byte
  static constexpr int64_t kSaneCodeOffset = 524;
};

class RstEdmicsRLCHeader : public RstEDMICSRLCTypes, public RstPrivateHeader {
 public:
  // The link header of the coded image: 1-bit EDMICS run-length code, 1 = black.
  RstHeader raster_header() const;

  uint16_t height = 0;
  uint16_t width = 0;
  uint16_t word = 0;
  uint32_t count = 0;
  uint32_t last_word = 0;
  uint32_t first_word = 0;
  // 1 accepted; -11 cut short (or a count reaching past the end); -12 not
  // EDMICS RLC; -13 an image without pixels.
  int status = 1;
};

class RstReadEdmicsRLCHeader : public RstEdmicsRLCHeader {
 public:
  // Reads the header at the storage's position and leaves the storage at the
  // first code byte. A storage too short for the tag, or another tag, is not
  // EDMICS RLC (-12). The count n is checked against the bytes the storage
  // holds, in 64 bits, before anything is passed over (-11).
  explicit RstReadEdmicsRLCHeader(InputStorage& storage);
};
