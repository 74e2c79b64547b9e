// The MMR encoder node: a reversed-grey 1-bit link (raw or run-length lines)
// in, MMR code out (see RstEncodeMMRLine.h). With no option the default
// RstMMROption applies.
#pragma once

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstCCITTEncodeNode.h"
#include "raster/codec/RstEncodeMMRLine.h"

class RstEncodeMMR : public RstCCITTEncodeNode<RstEncodeMMRLine, RstMMROption> {
 public:
  // Null input: -2 "RstEncodeMMR::create()"; an input that is not 1 bit per
  // sample, 1 sample per pixel, reversed grey and raw or run-length lines: -3.
  static RstRead* create(RstRead* input, const RstMMROption* option = nullptr);

 protected:
  RstEncodeMMR(RstRead* input, const RstHeader& h, const RstMMROption& option);
  ~RstEncodeMMR() override;
};
