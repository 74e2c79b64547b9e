/*
 * Codes a line from its change positions by turning the gaps between them into alternating white
 * and black runs.
 */
#include "raster/codec/RstEncodeCCITT1DLineCore.h"

RstEncodeCCITT1DLineCore::RstEncodeCCITT1DLineCore(uint32_t width)
    : width_(width), white_(rst_ccitt::kWhiteRuns), black_(rst_ccitt::kBlackRuns) {}

RstEncodeCCITT1DLineCore::~RstEncodeCCITT1DLineCore() = default;

// Changes are taken in pairs, and a black run that reaches the right edge takes a sentinel as its
// end. With width 8 and changes 0, 3, 8, 8 the runs are white 0, black 3, white 5.
bool RstEncodeCCITT1DLineCore::code_line(RstBitWriter& w, const int32_t* changes) const {
  const uint32_t width = width_;
  uint32_t a = 0;
  for (const int32_t* c = changes; static_cast<uint32_t>(c[0]) < width; c += 2) {
    const uint32_t first = static_cast<uint32_t>(c[0]);
    const uint32_t end = static_cast<uint32_t>(c[1]);
    white_.put_run(w, first - a);
    black_.put_run(w, end - first);
    a = end;
  }
  if (a < width) white_.put_run(w, width - a);
  return w.ok();
}

bool RstEncodeCCITT1DLineCore::put_rtc(RstBitWriter& w) const {
  for (int i = 0; i < 6; ++i) put_eol(w);
  return w.ok();
}

void RstEncodeCCITT1DLineCoreMH::put_eol(RstBitWriter& w) const {
  w.put_bits(rst_ccitt::kEOL.code, rst_ccitt::kEOL.length);
}

void RstEncodeCCITT1DLineCoreMR::put_eol(RstBitWriter& w) const {
  w.put_bits((rst_ccitt::kEOL.code << 1) | 1, rst_ccitt::kEOL.length + 1);
}
