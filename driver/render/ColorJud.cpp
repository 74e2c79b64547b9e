#include "driver/render/ColorJud.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "driver/common/JobServices.h"
#include "driver/common/RmPdev.h"
#include "driver/settings/base/PsMem.h"

namespace {

// Tolerance of the near-grey test by the brightness quarter of the mean.
constexpr int kTolerance[4] = {5, 5, 5, 2};

// Bytes of one row of indexed pixels, without padding.
std::uint64_t IndexedRowBytes(LONG width, WORD bitsPerPixel) {
  return (static_cast<std::uint64_t>(bitsPerPixel) * static_cast<std::uint64_t>(width) + 7) / 8;
}

// Eight pixels (24 bytes) at a time: each byte is compared with the next
// one through three 64-bit words of differences, masked to the byte pairs
// within a pixel (blue with green, green with red). Bytes 0, 1, 3, 4, 6, 7
// of the first word, 1, 2, 4, 5, 7 of the second and 0, 2, 3, 5, 6 of the
// third; little-endian byte order puts byte j at bits 8j.
constexpr std::uint64_t kPairMask[3] = {0xFFFF00FFFF00FFFFull, 0xFF00FFFF00FFFF00ull,
                                        0x00FFFF00FFFF00FFull};
constexpr std::size_t kBlockBytes = 24;

inline std::uint64_t Load64(const BYTE* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Whether the eight pixels at p are all grey by the strict test; reads 25
// bytes.
inline bool BlockIsGrey(const BYTE* p) {
  static_assert(std::endian::native == std::endian::little);
  const std::uint64_t d = ((Load64(p) ^ Load64(p + 1)) & kPairMask[0]) |
                          ((Load64(p + 8) ^ Load64(p + 9)) & kPairMask[1]) |
                          ((Load64(p + 16) ^ Load64(p + 17)) & kPairMask[2]);
  return d == 0;
}

bool EntryPasses(const BYTE* entry, int mode) {
  if (mode == kColorJudStrict) return entry[0] == entry[1] && entry[1] == entry[2];
  return ColorJudPixelIsNearGrey(entry[0], entry[1], entry[2]) != 0;
}

}  // namespace

int ColorJudCreate(ColorJudState** out) {
  if (out == nullptr) return -1;
  *out = static_cast<ColorJudState*>(PSMEM_ALLOC(sizeof(ColorJudState)));
  if (*out == nullptr) return -2;
  (*out)->lastResult = 0;
  return 0;
}

int ColorJudDestroy(ColorJudState** state) {
  if (state == nullptr) return -1;
  if (*state != nullptr) PSMEM_FREE(*state);
  *state = nullptr;
  return 0;
}

int ColorJudPixelIsNearGrey(BYTE b0, BYTE b1, BYTE b2) {
  if (b0 == b1 && b1 == b2) return 1;
  const int low = std::min({b0, b1, b2});
  const int high = std::max({b0, b1, b2});
  const float mean = static_cast<float>((b0 + b1 + b2) / 3.0);
  const float tolerance = static_cast<float>(kTolerance[static_cast<int>(mean) >> 6]);
  return static_cast<float>(low) >= mean - tolerance && static_cast<float>(high) <= mean + tolerance
             ? 1
             : 0;
}

int ColorJudScanDirect24(const BYTE* pixels, LONG width, LONG height, int mode) {
  if (mode != kColorJudStrict && mode != kColorJudTolerant) return kColorJudNotJudged;
  const int grey = mode == kColorJudStrict ? kColorJudGreyStrict : kColorJudGreyTolerant;
  if (pixels == nullptr || width <= 0 || height <= 0) return grey;
  // Rows follow each other without padding, so the image is one run of pixels.
  const std::uint64_t count =
      static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const BYTE* p = pixels;
  const BYTE* end = pixels + count * 3;
  const bool strict = mode == kColorJudStrict;
  // Whole blocks of plain grey pass at once (the last block needs one byte
  // beyond itself); a block with any other pixel, and the tail, go pixel by
  // pixel in order.
  for (;;) {
    const BYTE* stop = end;
    if (static_cast<std::size_t>(end - p) > kBlockBytes) {
      if (BlockIsGrey(p)) {
        p += kBlockBytes;
        continue;
      }
      stop = p + kBlockBytes;
    }
    for (; p != stop; p += 3) {
      if (p[0] == p[1] && p[1] == p[2]) continue;
      if (strict || ColorJudPixelIsNearGrey(p[0], p[1], p[2]) == 0) return kColorJudColour;
    }
    if (p == end) return grey;
  }
}

int ColorJudScanIndexed(const BYTE* pixels, LONG width, LONG height, const BYTE* palette,
                        WORD paletteCount, WORD bitsPerPixel, int mode) {
  BYTE mask = 0;
  switch (bitsPerPixel) {
    case 1:
      mask = 0x80;
      break;
    case 4:
      mask = 0xF0;
      break;
    case 8:
      mask = 0xFF;
      break;
    default:
      return kColorJudNotJudged;
  }
  if (mode != kColorJudStrict && mode != kColorJudTolerant) return kColorJudNotJudged;
  const int grey = mode == kColorJudStrict ? kColorJudGreyStrict : kColorJudGreyTolerant;
  if (paletteCount == 0 || palette == nullptr) return grey;

  // Which palette entries fail the test, decided once for the whole image.
  bool fails[256] = {};
  bool anyFails = false;
  const int entries = std::min<int>(paletteCount, 256);
  for (int i = 0; i < entries; ++i) {
    fails[i] = !EntryPasses(palette + i * 3, mode);
    anyFails = anyFails || fails[i];
  }
  if (!anyFails) return grey;
  if (pixels == nullptr || width <= 0 || height <= 0) return grey;

  // An index beyond the palette has no entry and so no colour.
  const std::uint64_t rowBytes = IndexedRowBytes(width, bitsPerPixel);
  const BYTE* row = pixels;
  for (LONG y = 0; y < height; ++y, row += rowBytes) {
    if (bitsPerPixel == 8) {
      for (LONG x = 0; x < width; ++x)
        if (fails[row[x]]) return kColorJudColour;
      continue;
    }
    for (LONG x = 0; x < width; ++x) {
      const std::uint64_t bit = static_cast<std::uint64_t>(x) * bitsPerPixel;
      const int shift = static_cast<int>(bit % 8);
      const int index = ((row[bit / 8] << shift) & mask) >> (8 - bitsPerPixel);
      if (fails[index]) return kColorJudColour;
    }
  }
  return grey;
}

int ColorJudJudgeImage(LONG* resultCode, PageColorSet* pageColourSet, RmPdev* pdev,
                       const BYTE* pixels, LONG width, LONG height, const BYTE* palette,
                       WORD paletteCount, WORD format, WORD bitsPerPixel) {
  if (resultCode == nullptr) return -1;
  *resultCode = kColorJudNotJudged;
  if (pdev == nullptr || pageColourSet == nullptr || pixels == nullptr) return -1;

  int mode = 0;
  LONG result = kColorJudNotJudged;
  if (JudgeIsPageDecided(pdev) == 0) {
    mode = JudgeIsStrictMode(pdev) == 1 ? kColorJudStrict : kColorJudTolerant;
    if (format == kColorJudFormatDirect24 && bitsPerPixel == 24) {
      result = ColorJudScanDirect24(pixels, width, height, mode);
    } else if (format == kColorJudFormatIndexed && palette != nullptr &&
               (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
      result =
          ColorJudScanIndexed(pixels, width, height, palette, paletteCount, bitsPerPixel, mode);
    }
  }
  *resultCode = result;

  bool ok = result != kColorJudNotJudged || mode == 0;
  if (ok && mode != 0 && result == kColorJudColour && JudgeMarkPageColor(pdev) != 0) ok = false;
  if (ok && pageColourSet->active == 1) {
    const LONG w = static_cast<WORD>(width);
    const LONG h = static_cast<WORD>(height);
    // The colour scan reads any entry an index can name: a shorter palette is
    // given to it padded with black entries.
    BYTE fullPalette[256 * 3] = {};
    const BYTE* scanPalette = palette;
    if (palette != nullptr && bitsPerPixel <= 8) {
      const std::size_t held = std::min<std::size_t>(paletteCount, 256);
      std::copy(palette, palette + held * 3, fullPalette);
      scanPalette = fullPalette;
    }
    if (ColorSetScanRows(pageColourSet, pixels, w, h, bitsPerPixel, 1, scanPalette) != 0)
      ok = false;
  }
  return ok ? 0 : -1;
}

void BgrToInvertedGrey(const BYTE* source, BYTE* destination, LONG width, LONG rows) {
  if (source == nullptr || destination == nullptr || width <= 0 || rows <= 0) return;
  const std::uint64_t count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows);
  for (std::uint64_t i = 0; i < count; ++i, source += 3)
    destination[i] =
        static_cast<BYTE>(255 - ((28 * source[0] + 151 * source[1] + 77 * source[2]) >> 8));
}
