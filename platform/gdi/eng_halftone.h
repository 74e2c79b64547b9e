// The engine's halftoning: source colours, after the colour adjustment
// (reference black and white, then the gamma of each primary) and the
// device's own gamma (GDIINFO's ciDevice), made into the device's halftone
// format. HT_FORMAT_1BPP gives 1-bit rows whose pixel 0 is black (ink) and
// 1 white, by an ordered threshold matrix of the side the GDIINFO's
// ulHTPatternSize names, phased by the halftone origin: a pixel is ink when
// its darkness passes its cell's threshold, so ink rises with darkness,
// black is all ink and white none, and each tile of the matrix holds the
// grey's share of ink to within one cell. The cells are ranked as clustered
// dots on a 45-degree lattice of two dots a tile, which grow from their
// centres: pages of such dots code far smaller in MMR than dispersed ones.
// HT_FORMAT_24BPP gives B, G, R byte rows of the adjusted colours.
//
// Tone: a colour's grey is its luminance, Y = 0.2126 R + 0.7152 G + 0.0722 B
// of the adjusted primaries taken to linear light (each raised to 2.2), made
// a level again (Y raised to 1 / 2.2); a grey is its own level, and ink is
// linear in it when no gamma applies. The device's gamma g (ciDevice's
// RedGamma, GreenGamma and BlueGamma, 10000 = 1.0, weighted as the
// luminance weighs the primaries) then raises the level to 1 / g: a device
// that darkens mid-tones by g is given them lighter. The darkness is 255
// less that level.
//
// The matrices and curves of each format, side, adjustment and device gamma
// are made once per process and shared; creating a halftone for a fill or a
// blit costs a lookup.
#pragma once

#include <cstdint>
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
  // A null adjustment changes nothing. `device` (may be null) gives the
  // device's gammas; a gamma outside 2500 to 65000 counts as 1.0.
  static std::unique_ptr<Halftone> create(ULONG format, ULONG pattern_code,
                                          const COLORADJUSTMENT* adjustment, POINTL origin,
                                          const COLORINFO* device = nullptr);

  ULONG format() const { return tables_->format; }
  ULONG side() const { return tables_->side; }
  // The adjusted value of a primary (0 red, 1 green, 2 blue).
  BYTE adjust(int primary, BYTE value) const { return tables_->curves[primary][value]; }
  // Darkness (0 white to 255 black) of an adjusted colour.
  BYTE darkness(BYTE r, BYTE g, BYTE b) const {
    const Tables& t = *tables_;
    if (r == g && g == b) return t.dark[r];
    // Weights of 2^16 on linear levels of 2^24: Y in 24 bits.
    const std::uint64_t y =
        (13933 * std::uint64_t(t.linear[r]) + 46871 * std::uint64_t(t.linear[g]) +
         4732 * std::uint64_t(t.linear[b])) >>
        16;
    return t.dark[t.level[std::size_t(y >> 8)]];
  }
  // Darkness of an 0x00BBGGRR colour, adjusted first.
  BYTE darkness_of(ULONG rgb) const {
    return darkness(adjust(0, BYTE(rgb)), adjust(1, BYTE(rgb >> 8)), adjust(2, BYTE(rgb >> 16)));
  }
  // 1-bit pixels of `count` darkness values for device pixels from (x, y),
  // written from the first bit of `out`, most significant first; the last
  // byte's unused bits are 1.
  void dither_row(const BYTE* darkness, LONG count, LONG x, LONG y, BYTE* out) const;
  // The threshold of a device pixel.
  BYTE threshold(LONG x, LONG y) const;

  // What one format, side, adjustment and device gamma make; shared.
  struct Tables {
    ULONG format = 0;
    ULONG side = 2;
    BYTE curves[3][256] = {};
    std::uint32_t linear[256] = {};  // (v / 255)^2.2 in 24 bits
    std::vector<BYTE> level;         // 65536: the level of Y / 2^24 by its top 16 bits
    BYTE dark[256] = {};             // darkness of a level, the device gamma applied
    std::vector<BYTE> thresholds;    // side × side, rows
  };

 private:
  Halftone(std::shared_ptr<const Tables> tables, POINTL origin)
      : tables_(std::move(tables)), origin_(origin) {}
  std::shared_ptr<const Tables> tables_;
  POINTL origin_{};
};

}  // namespace platform::gdi
