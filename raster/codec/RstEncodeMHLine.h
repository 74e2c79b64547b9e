// The MH line coder (ITU-T T.4 one-dimensional coding): each line coded with
// white and black run codes, with EOL and fill bits as the option says, and
// RTC after the last line when the end marker is on.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeCCITT1DLineCore.h"
#include "raster/codec/RstEncodeRLEToCCITTBW.h"

class RstEncodeMHLine : public RstEncodeRLEToCCITTBW {
 public:
  RstEncodeMHLine(uint32_t width, uint32_t height, const RstMHOption& option,
                  uint64_t fetch_bytes = 0);
  ~RstEncodeMHLine() override;

  unsigned encode_line(void* out) override;

  // Bytes of output room one line needs: the largest code of a line of this
  // width together with EOL, fill bits, the bits carried in from the line
  // before and the RTC.
  static uint64_t capacity_for(uint32_t width);

 private:
  void put_end(RstBitWriter& w) const override;
  RstEncodeCCITT1DLineCoreMH core_;
  RstMHOption option_;
};
