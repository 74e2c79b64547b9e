// Two-dimensional coding of a line against its reference line (ITU-T T.4
// section 4.2.1.3, used unchanged by T.6 section 2.2): pass, vertical and
// horizontal modes chosen from the changing elements a0, a1, a2 of the coding
// line and b1, b2 of the reference line.
//
// Both lines come in the coders' change form (RstEncodeRLEToCCITTBW.h):
// ascending change positions, then at least three sentinels equal to the
// width. Since a0 only moves right, one forward index per line finds a1 and
// one finds b1; each changing element costs O(1).
#pragma once

#include <cstdint>

#include "raster/codec/RstCCITTRunCoder.h"
#include "raster/codec/RstEncodeBuffer.h"

class RstEncodeCCITT2DLine {
 public:
  explicit RstEncodeCCITT2DLine(uint32_t width);

  // Codes one line; false when a store did not fit.
  bool code_line(RstBitWriter& w, const int32_t* coding, const int32_t* reference) const;

  // EOL followed by the tag bit 0 (next line two-dimensional).
  bool put_eol_2d(RstBitWriter& w) const;
  // End of facsimile block: two EOL.
  bool put_eofb(RstBitWriter& w) const;

 private:
  uint32_t width_;
  RstCCITTRunCoder black_;
  RstCCITTRunCoder white_;
};
