// Node with exactly one input: filters, decoders, encoders, reader decorators.
#pragma once

#include "raster/core/RstRead.h"

class RstProcess : public RstRead {
 public:
  // The input, or null when it has left (never during normal reading).
  RstRead* link() const { return static_cast<RstRead*>(RstRoot::link()); }

 protected:
  // Links `input` (not null; every create checks it) as input 0.
  explicit RstProcess(RstRead* input) : RstRead(input) {}
  ~RstProcess() override = default;
};
