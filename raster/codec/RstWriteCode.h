// The writer that ends a coding chain: it pulls the chunks of a coded link
// (MMR code, for example) and writes them byte for byte to an OutputStorage,
// adding no framing; with bit reversal for data stored least significant bit
// first. Drive it with write() until it returns 0, then end() it.
#pragma once

#include "raster/codec/RstWriteData.h"

class RstWriteCode : public RstWriteData {
 public:
  // Null input or storage, or a storage that has already failed: -2
  // "RstWriteCode::create()". The encode type is not examined.
  static RstWriteCode* create(RstRead* input, OutputStorage* storage, bool bit_reverse);

  // Writes one chunk; its size, 0 when the input has ended. A short write
  // reports -11 "RstWriteCode::write() - can't write." and returns 0.
  int write() override;

 protected:
  RstWriteCode(RstRead* input, OutputStorage* storage, bool bit_reverse);
  ~RstWriteCode() override;
  bool initiate() override;
};
