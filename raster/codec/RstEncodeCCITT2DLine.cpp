/*
 * Codes a line by how its change positions differ from those of the reference line. Each pass of
 * the loop in `code_line` finds the next changes on both lines, writes one mode code and moves a0
 * right, until a0 reaches the width. The mode codes are looked up at compile time.
 */
#include "raster/codec/RstEncodeCCITT2DLine.h"

#include "raster/codec/RstCCITTCodes.h"

namespace {

// A value absent from `kModes` gives length 0, below the minimum of `put_bits`, so each value
// asked for below must be in that table.
constexpr rst_ccitt::PackedCode mode(int value) {
  for (const RstCCITTCode& c : rst_ccitt::kModes) {
    if (c.value == value) {
      return rst_ccitt::PackedCode{static_cast<uint16_t>(c.code), static_cast<uint8_t>(c.length)};
    }
  }
  return rst_ccitt::PackedCode{0, 0};
}

constexpr rst_ccitt::PackedCode kVertical[7] = {mode(-3), mode(-2), mode(-1), mode(0),
                                                mode(1),  mode(2),  mode(3)};
constexpr rst_ccitt::PackedCode kPass = mode(rst_ccitt::kModePass);
constexpr rst_ccitt::PackedCode kHorizontal = mode(rst_ccitt::kModeHorizontal);

}  // namespace

RstEncodeCCITT2DLine::RstEncodeCCITT2DLine(uint32_t width)
    : width_(width), black_(rst_ccitt::kBlackRuns), white_(rst_ccitt::kWhiteRuns) {}

bool RstEncodeCCITT2DLine::code_line(RstBitWriter& w, const int32_t* coding,
                                     const int32_t* reference) const {
  const int32_t width = static_cast<int32_t>(width_);
  int32_t a0 = -1;      // the imaginary white element before pixel 0
  uint32_t colour = 0;  // 0 white, 1 black: the colour at a0
  uint32_t ia = 0;      // index of a1: first coding change right of a0
  uint32_t kb = 0;      // index of the first reference change right of a0
  while (a0 < width) {
    while (coding[ia] <= a0) ++ia;
    while (reference[kb] <= a0) ++kb;
    const int32_t a1 = coding[ia];
    // Even indices change to black, odd ones to white; b1 changes to the
    // colour opposite to a0's.
    const uint32_t k1 = kb + ((kb ^ colour) & 1);
    // `kb` itself stays put, because after a vertical code the change skipped here can be b1 for
    // the new a0. Reads go up to `kb + 2`, which is why three sentinels are needed.
    const int32_t b1 = reference[k1];
    const int32_t b2 = reference[k1 + 1];
    if (b2 < a1) {
      w.put_bits(kPass.code, kPass.length);
      a0 = b2;
      continue;
    }
    // With a1 = 10 and b1 = 12, d is -2 and entry 1, `mode(-2)`, is written.
    const int32_t d = a1 - b1;
    if (d >= -3 && d <= 3) {
      const rst_ccitt::PackedCode& v = kVertical[d + 3];
      w.put_bits(v.code, v.length);
      a0 = a1;
      colour ^= 1;
      continue;
    }
    const int32_t a2 = coding[ia + 1];
    // At the line start a0 is -1, which would make the first run one pixel too long.
    const uint32_t start = a0 < 0 ? 0 : static_cast<uint32_t>(a0);
    w.put_bits(kHorizontal.code, kHorizontal.length);
    if (colour == 0) {
      white_.put_run(w, static_cast<uint32_t>(a1) - start);
      black_.put_run(w, static_cast<uint32_t>(a2 - a1));
    } else {
      black_.put_run(w, static_cast<uint32_t>(a1) - start);
      white_.put_run(w, static_cast<uint32_t>(a2 - a1));
    }
    // Two runs were coded, so the colour at a2 is again that at a0.
    a0 = a2;
  }
  return w.ok();
}

bool RstEncodeCCITT2DLine::put_eol_2d(RstBitWriter& w) const {
  w.put_bits(rst_ccitt::kEOL.code << 1, rst_ccitt::kEOL.length + 1);
  return w.ok();
}

bool RstEncodeCCITT2DLine::put_eofb(RstBitWriter& w) const {
  w.put_bits((rst_ccitt::kEOL.code << 12) | rst_ccitt::kEOL.code, 2 * rst_ccitt::kEOL.length);
  return w.ok();
}
