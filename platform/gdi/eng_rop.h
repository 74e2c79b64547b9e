// Raster operations on packed pixel rows. A ROP3 code is the truth table of
// a bitwise function of pattern, source and destination: bit
// (P << 2 | S << 1 | D) of the code is the result for those input bits. The
// row functions apply one code to whole bytes of rows laid out alike, 64 bits
// at a time; one function per code, chosen from a table.
#pragma once

#include <cstddef>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

// dest[i] := rop(pattern[i], source[i], dest[i]) for i < bytes.
using RopRowFn = void (*)(BYTE* dest, const BYTE* source, const BYTE* pattern, std::size_t bytes);

RopRowFn rop3_row(BYTE rop3);

constexpr bool rop3_uses_source(BYTE rop3) { return ((rop3 >> 2) & 0x33) != (rop3 & 0x33); }
constexpr bool rop3_uses_pattern(BYTE rop3) { return ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F); }
constexpr bool rop3_uses_dest(BYTE rop3) { return ((rop3 >> 1) & 0x55) != (rop3 & 0x55); }

// The ROP3 with the source fixed to all zeros (0) or all ones (1) bits: a
// function of pattern and target only.
constexpr BYTE rop3_with_source(BYTE rop3, int source) {
  BYTE out = 0;
  for (int i = 0; i < 8; ++i) {
    int p = (i >> 2) & 1, d = i & 1;
    if ((rop3 >> (p << 2 | source << 1 | d)) & 1) out = BYTE(out | 1 << i);
  }
  return out;
}

// The foreground ROP3 of a ROP4 (where the mask is 1) and the background one
// (where it is 0).
constexpr BYTE rop4_foreground(ROP4 rop4) { return BYTE(rop4 & 0xFF); }
constexpr BYTE rop4_background(ROP4 rop4) { return BYTE((rop4 >> 8) & 0xFF); }
constexpr bool rop4_uses_mask(ROP4 rop4) { return rop4_foreground(rop4) != rop4_background(rop4); }

}  // namespace platform::gdi
