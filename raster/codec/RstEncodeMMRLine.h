// The MMR line coder (ITU-T T.6): every line coded two-dimensionally against
// the line before, without EOL or fill bits, and EOFB after the last line
// when the end marker is on.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeCCITT2DLine.h"
#include "raster/codec/RstEncodeMMRAndMRLineBase.h"

class RstEncodeMMRLine : public RstEncodeMMRAndMRLineBase {
 public:
  RstEncodeMMRLine(uint32_t width, uint32_t height, const RstMMROption& option,
                   uint64_t fetch_bytes = 0);
  ~RstEncodeMMRLine() override;

  unsigned encode_line(void* out) override;

  static uint64_t capacity_for(uint32_t width) {
    // 8 carried bits + 7w + 19 + EOFB 24 + padding fit (7w + 85) / 8.
    return RstEncodeMMRAndMRLineBase::capacity_for(width, 0);
  }

 private:
  void put_end(RstBitWriter& w) const override;
  RstEncodeCCITT2DLine coder_;
  RstMMROption option_;
};
