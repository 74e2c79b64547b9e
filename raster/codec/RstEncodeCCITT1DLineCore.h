// One-dimensional coding of a line (ITU-T T.4 section 4.1, Modified
// Huffman): alternating white and black runs, starting with a white run
// (of length 0 when the first pixel is black).
//
// Lines come in the coders' change form (RstEncodeRLEToCCITTBW.h): the
// positions where the line turns black and white, ascending, then the width
// as sentinel.
#pragma once

#include <cstdint>

#include "raster/codec/RstCCITTRunCoder.h"
#include "raster/codec/RstEncodeBuffer.h"

class RstEncodeCCITT1DLineCore {
 public:
  explicit RstEncodeCCITT1DLineCore(uint32_t width);
  virtual ~RstEncodeCCITT1DLineCore();

  // The code that precedes each line: EOL, and in the two-dimensional scheme
  // its tag bit 1 (next line one-dimensional).
  virtual void put_eol(RstBitWriter& w) const = 0;

  // Codes one line; false when a store did not fit.
  bool code_line(RstBitWriter& w, const int32_t* changes) const;

  // Return to control: six times `put_eol`.
  bool put_rtc(RstBitWriter& w) const;

  const RstCCITTRunCoder& white() const { return white_; }
  const RstCCITTRunCoder& black() const { return black_; }

 private:
  uint32_t width_;
  RstCCITTRunCoder white_;
  RstCCITTRunCoder black_;
};

// Modified Huffman: EOL alone.
class RstEncodeCCITT1DLineCoreMH : public RstEncodeCCITT1DLineCore {
 public:
  using RstEncodeCCITT1DLineCore::RstEncodeCCITT1DLineCore;
  void put_eol(RstBitWriter& w) const override;
};

// Modified READ: EOL followed by the tag bit 1.
class RstEncodeCCITT1DLineCoreMR : public RstEncodeCCITT1DLineCore {
 public:
  using RstEncodeCCITT1DLineCore::RstEncodeCCITT1DLineCore;
  void put_eol(RstBitWriter& w) const override;
};
