// The MR line coder (ITU-T T.4 two-dimensional coding): every line begins
// with EOL and a tag bit; a one-dimensional line is followed by at most
// K - 1 two-dimensional lines; RTC (six EOL + 1) after the last line when the
// end marker is on.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeCCITT1DLineCore.h"
#include "raster/codec/RstEncodeCCITT2DLine.h"
#include "raster/codec/RstEncodeMMRAndMRLineBase.h"

class RstEncodeMRLine : public RstEncodeMMRAndMRLineBase {
 public:
  // A K below 1 is taken as 1 (every line one-dimensional).
  RstEncodeMRLine(uint32_t width, uint32_t height, const RstMROption& option,
                  uint64_t fetch_bytes = 0);
  ~RstEncodeMRLine() override;

  unsigned encode_line(void* out) override;
  void reset() override;

  static uint64_t capacity_for(uint32_t width) {
    // 8 carried bits + 7 fill bits + EOL and tag 13 + 7w + 19 + RTC 78 and a
    // padded last byte: 7 bytes beyond (7w + 85) / 8.
    return RstEncodeMMRAndMRLineBase::capacity_for(width, 7);
  }

 private:
  void put_end(RstBitWriter& w) const override;
  uint32_t countdown_ = 0;
  RstEncodeCCITT1DLineCoreMR core_;
  RstEncodeCCITT2DLine coder_;
  RstMROption option_;
};
