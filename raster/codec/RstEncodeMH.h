// The MH encoder node: a reversed-grey 1-bit link (raw or run-length lines)
// in, MH code out (see RstEncodeMHLine.h). With no option the default
// RstMHOption applies.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstCCITTEncodeNode.h"
#include "raster/codec/RstEncodeMHLine.h"

class RstEncodeMH : public RstCCITTEncodeNode<RstEncodeMHLine, RstMHOption> {
 public:
  // Null input: -2 "RstEncodeMH::create()"; an input that is not 1 bit per
  // sample, 1 sample per pixel, reversed grey and raw or run-length lines: -3.
  static RstRead* create(RstRead* input, const RstMHOption* option = nullptr);

 protected:
  RstEncodeMH(RstRead* input, const RstHeader& h, const RstMHOption& option);
  ~RstEncodeMH() override;
};
