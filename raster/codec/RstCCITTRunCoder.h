// Writes run lengths in the codes of one colour (ITU-T T.4 section 4.1.1):
// as many make-up codes of 2560 as the run holds, then the make-up code of
// the remaining multiple of 64 (when there is one) and the terminating code.
// Codes come from the flat constant tables of RstCCITTCodes.h by direct
// index; a make-up code and its terminating code go out in one write.
#pragma once

#include <cstdint>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstEncodeBuffer.h"

class RstCCITTRunCoder {
 public:
  explicit RstCCITTRunCoder(const rst_ccitt::RunCodes& codes) : codes_(&codes) {}

  // Writes the codes of a run of `run` pixels (run >= 0). A failed store
  // shows in the writer's `ok`.
  void put_run(RstBitWriter& w, uint32_t run) const {
    const rst_ccitt::RunCodes& c = *codes_;
    while (run >= static_cast<uint32_t>(rst_ccitt::kMaxMakeup)) {
      const rst_ccitt::PackedCode& m = c.makeup[rst_ccitt::kMaxMakeup / 64];
      w.put_bits(m.code, m.length);
      run -= rst_ccitt::kMaxMakeup;
    }
    const rst_ccitt::PackedCode& t = c.terminating[run & 63];
    if (run >= 64) {
      const rst_ccitt::PackedCode& m = c.makeup[run >> 6];
      w.put_bits((uint32_t{m.code} << t.length) | t.code, m.length + t.length);
    } else {
      w.put_bits(t.code, t.length);
    }
  }

  // Bits that `put_run` writes for `run`.
  unsigned run_bits(uint32_t run) const {
    const rst_ccitt::RunCodes& c = *codes_;
    unsigned n = 0;
    while (run >= static_cast<uint32_t>(rst_ccitt::kMaxMakeup)) {
      n += c.makeup[rst_ccitt::kMaxMakeup / 64].length;
      run -= rst_ccitt::kMaxMakeup;
    }
    if (run >= 64) n += c.makeup[run >> 6].length;
    return n + c.terminating[run & 63].length;
  }

 private:
  const rst_ccitt::RunCodes* codes_;
};
