// The JPEG coding option of the encoders: the JPEG option (table set and
// colour type) plus the quality, the chroma sub-sampling code and the mode.
// The TIFF writer reads quality and sub-sampling from it, the JPEG writer
// everything.
#pragma once

#include <cstdint>

#include "raster/codec/RstJPEGOption.h"

class RstEncodeJPEGOption : public RstJPEGOption {
 public:
  // Sub-sampling codes: eight hexadecimal digits H0 H1 H2 0 V0 V1 V2 0, the
  // horizontal and vertical divisors of components 0, 1 and 2. Their
  // YCbCrSubSampling (horizontal, vertical) in the comments.
  static constexpr uint32_t kSampling11 = 0x11101110;  // (1, 1), none
  static constexpr uint32_t kSampling21 = 0x12201110;  // (2, 1)
  static constexpr uint32_t kSampling22 = 0x12201220;  // (2, 2)
  static constexpr uint32_t kSampling41 = 0x14401110;  // (4, 1)

  // Mode 1 codes as given; mode 2 low-passes the chroma of a sub-sampled
  // image first and then decimates it.
  static constexpr int kModePlain = 1;
  static constexpr int kModeLowPass = 2;

  // No table set, no colour type, mode 1.
  RstEncodeJPEGOption(int quality, uint32_t sampling_code);
  // Copies share the table set.
  RstEncodeJPEGOption(const RstEncodeJPEGOption& other);
  RstEncodeJPEGOption& operator=(const RstEncodeJPEGOption& other);
  ~RstEncodeJPEGOption() override = default;

  // A copy sharing the table set; null after reporting -1
  // "RstEncodeJPEGOption::clone()". Options derived from this one clone to
  // this class: their own fields are left out.
  RstCodingOption* clone() const override;

  // The YCbCrSubSampling of `sampling_code`; false for a code outside the
  // four known ones.
  static bool subsampling_of(uint32_t sampling_code, uint16_t& horizontal, uint16_t& vertical);
  // The divisors of components 0, 1 and 2 as the code's digits give them.
  static void divisors_of(uint32_t sampling_code, uint8_t horizontal[3], uint8_t vertical[3]);

  int quality;
  uint32_t sampling_code;
  int mode = kModePlain;
};
