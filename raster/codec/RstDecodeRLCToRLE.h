// Decoder node: EDMICS run-length code (link encode type 21) to run-length
// lines (encode type 15).
#pragma once

#include <cstdint>

#include "raster/codec/RstLinkCodeSource.h"
#include "raster/codec/RstRLCUnpacker.h"
#include "raster/core/RstProcess.h"

class RstDecodeRLCToRLE : public RstProcess {
 public:
  // Guard form. A null input reports -2, an input that is not EDMICS coded
  // (or too wide for a run list) -3, "RstDecodeRLCToRLE::create".
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override;
  // One run list. A record whose runs leave the line or overlap is delivered
  // with those runs cut or dropped and a warning (code 4); coded data that
  // ends early gives the runs read so far, then empty lines, each with a
  // warning.
  unsigned read(void* line) override;
  void reset() override;
  unsigned line_bytes() override { return line_capacity_; }

 protected:
  explicit RstDecodeRLCToRLE(RstRead* input);
  ~RstDecodeRLCToRLE() override;
  bool initiate() override;

 private:
  uint32_t line_capacity_;
  uint32_t lines_left_;
  uint32_t height_;
  int32_t status_ = 1;
  RstLinkCodeSource source_;
  RstCodeBuffer code_;
  RstRLCUnpacker unpacker_;
};
