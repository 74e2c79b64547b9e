// The JPEG coding option of a TIFF writer: the JPEG option plus the quality
// and the chroma sub-sampling that go into the TIFF header and the encoder.
#pragma once

#include <cstdint>

#include "raster/codec/RstJPEGOption.h"

class RstEncodeJPEGOption : public RstJPEGOption {
 public:
  // Sub-sampling codes and their YCbCrSubSampling (horizontal, vertical).
  static constexpr uint32_t kSampling11 = 0x11101110;  // (1, 1), none
  static constexpr uint32_t kSampling21 = 0x12201110;  // (2, 1)
  static constexpr uint32_t kSampling22 = 0x12201220;  // (2, 2)
  static constexpr uint32_t kSampling41 = 0x14401110;  // (4, 1)

  RstEncodeJPEGOption(int quality, uint32_t sampling_code);
  ~RstEncodeJPEGOption() override = default;

  // A copy sharing the table set; null after reporting -1
  // "RstEncodeJPEGOption::clone()".
  RstCodingOption* clone() const override;

  // The YCbCrSubSampling of `sampling_code`; false for a code outside the
  // four known ones.
  static bool subsampling_of(uint32_t sampling_code, uint16_t& horizontal, uint16_t& vertical);

  int quality;
  uint32_t sampling_code;
  int mode = 1;
};
