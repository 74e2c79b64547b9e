// The engine's halftoning: source colours, after the colour adjustment
// (reference black and white, then the gamma of each primary), made into the
// device's halftone format. HT_FORMAT_1BPP gives 1-bit rows whose pixel 0 is
// black (ink) and 1 white, by an ordered threshold matrix of the side the
// GDIINFO's ulHTPatternSize names, phased by the halftone origin: a pixel is
// ink when its darkness passes its cell's threshold, so ink rises with
// darkness, black is all ink and white none, and each tile of the matrix
// holds the grey's share of ink to within one cell. HT_FORMAT_24BPP gives
// B, G, R byte rows of the adjusted colours.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

// Side of the threshold matrix of an ulHTPatternSize code: codes 0 to 15
// name 2 × 2 up to 16 × 16 in pairs; larger codes use 16 × 16.
ULONG halftone_pattern_side(ULONG code);

class Halftone {
 public:
  // Null for a format other than HT_FORMAT_1BPP and HT_FORMAT_24BPP, or an
  // adjustment out of its ranges (sizes 24, gammas 2500 to 65000, reference
  // black 0 to 4000 and white 6000 to 10000); the last error is then set.
  // A null adjustment changes nothing.
  static std::unique_ptr<Halftone> create(ULONG format, ULONG pattern_code,
                                          const COLORADJUSTMENT* adjustment, POINTL origin);

  ULONG format() const { return format_; }
  ULONG side() const { return side_; }
  // The adjusted value of a primary (0 red, 1 green, 2 blue).
  BYTE adjust(int primary, BYTE value) const { return curves_[primary][value]; }
  // Darkness (0 white to 255 black) of an adjusted colour.
  static BYTE darkness(BYTE r, BYTE g, BYTE b) {
    return BYTE(255 - ((77 * r + 150 * g + 29 * b + 128) >> 8));
  }
  // 1-bit pixels of `count` darkness values for device pixels from (x, y),
  // written from the first bit of `out`, most significant first; the last
  // byte's unused bits are 1.
  void dither_row(const BYTE* darkness, LONG count, LONG x, LONG y, BYTE* out) const;
  // The threshold of a device pixel.
  BYTE threshold(LONG x, LONG y) const;

 private:
  Halftone() = default;
  ULONG format_ = 0;
  ULONG side_ = 2;
  POINTL origin_{};
  BYTE curves_[3][256] = {};
  std::vector<BYTE> thresholds_;  // side × side, rows
};

}  // namespace platform::gdi
