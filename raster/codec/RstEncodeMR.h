// The MR encoder node: a reversed-grey 1-bit link (raw or run-length lines)
// in, MR code out (see RstEncodeMRLine.h). With no option the default
// RstMROption applies.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstCCITTEncodeNode.h"
#include "raster/codec/RstEncodeMRLine.h"

class RstEncodeMR : public RstCCITTEncodeNode<RstEncodeMRLine, RstMROption> {
 public:
  // Null input: -2 "RstEncodeMR::create()"; an input that is not 1 bit per
  // sample, 1 sample per pixel, reversed grey and raw or run-length lines: -3.
  static RstRead* create(RstRead* input, const RstMROption* option = nullptr);

 protected:
  RstEncodeMR(RstRead* input, const RstHeader& h, const RstMROption& option);
  ~RstEncodeMR() override;
};
