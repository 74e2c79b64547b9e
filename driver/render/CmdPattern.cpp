/*
 * Builds the grey and hatch tiles at compile time and cuts from a tile the one row that a drawing
 * at a given page position needs. A caller first picks a tile with CmdGetPattern or CmdHatchTile,
 * then passes it with its row bytes and row count to one of the two row functions, which copy the
 * row in the right phase. The phase comes from the page position alone, so areas filled separately
 * continue the same pattern. CmdTextDensity runs both steps itself and uses the result as a mask
 * on a text row. Nothing here changes the job record.
 */
#include "driver/render/CmdPattern.h"

#include <algorithm>
#include <array>

#include "driver/render/CmdUserPattern.h"

namespace {

// The ordered-dither thresholds of the 16 x 16 grey cell: a permutation of
// 0 ... 255. Pattern g has ink where the threshold is at least g.
constexpr BYTE kThreshold[16][16] = {
    {30, 62, 148, 244, 228, 196, 108, 12, 28, 60, 150, 246, 230, 198, 110, 14},
    {126, 94, 180, 212, 132, 164, 76, 44, 124, 92, 182, 214, 134, 166, 78, 46},
    {202, 170, 66, 98, 50, 82, 185, 153, 201, 169, 65, 97, 49, 81, 186, 154},
    {234, 138, 34, 2, 18, 114, 217, 249, 233, 137, 33, 1, 17, 113, 218, 250},
    {226, 194, 106, 10, 26, 58, 145, 241, 225, 193, 105, 9, 25, 57, 146, 242},
    {130, 162, 74, 42, 122, 90, 177, 209, 129, 161, 73, 41, 121, 89, 178, 210},
    {53, 85, 191, 159, 207, 175, 71, 103, 55, 87, 189, 157, 205, 173, 69, 101},
    {21, 117, 223, 255, 239, 143, 39, 7, 23, 119, 221, 253, 237, 141, 37, 5},
    {29, 61, 151, 247, 231, 199, 111, 15, 31, 63, 149, 245, 229, 197, 109, 13},
    {125, 93, 183, 215, 135, 167, 79, 47, 127, 95, 181, 213, 133, 165, 77, 45},
    {200, 168, 64, 96, 48, 80, 187, 155, 203, 171, 67, 99, 51, 83, 184, 152},
    {232, 136, 32, 0, 16, 112, 219, 251, 235, 139, 35, 3, 19, 115, 216, 248},
    {224, 192, 104, 8, 24, 56, 147, 243, 227, 195, 107, 11, 27, 59, 144, 240},
    {128, 160, 72, 40, 120, 88, 179, 211, 131, 163, 75, 43, 123, 91, 176, 208},
    {54, 86, 188, 156, 204, 172, 68, 100, 52, 84, 190, 158, 206, 174, 70, 102},
    {22, 118, 220, 252, 236, 140, 36, 4, 20, 116, 222, 254, 238, 142, 38, 6},
};

constexpr int kGreyTileBytes = kCmdGreyRowBytes * kCmdGreyRows;
constexpr int kHatchTileBytes = kCmdHatchRowBytes * kCmdHatchRows;

using GreyTiles = std::array<std::array<BYTE, kGreyTileBytes>, kCmdGreyPatternCount>;

// Grey g has ink where the threshold is g or more; white (255) and above
// are empty, so that white drawn through its halftone leaves no dot.
constexpr GreyTiles MakeGreyTiles() {
  GreyTiles tiles{};
  for (int g = 0; g < kCmdGreyPatternCount; ++g) {
    for (int r = 0; r < kCmdGreyRows; ++r) {
      for (int c = 0; c < 16; ++c) {
        // As the thresholds are a permutation, grey g inks 256 - g of the 256 pixels: g = 0 all, g
        // = 128 half, g = 254 two. Without the test on g, 255 would still ink the one pixel of
        // threshold 255.
        if (g < 255 && kThreshold[r][c] >= g) {
          tiles[g][r * kCmdGreyRowBytes + c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
        }
      }
    }
  }
  return tiles;
}
constexpr GreyTiles kGreyTiles = MakeGreyTiles();

using HatchTile = std::array<BYTE, kHatchTileBytes>;

constexpr void SetInk(HatchTile& tile, int r, int c) {
  tile[r * kCmdHatchRowBytes + c / 8] |= static_cast<BYTE>(0x80 >> (c % 8));
}

// Styles 2 to 7: horizontal, vertical, two diagonals, cross, diagonal cross.
constexpr HatchTile MakeHatch(int style) {
  HatchTile tile{};
  const bool horizontal = style == 2 || style == 6;
  const bool vertical = style == 3 || style == 6;
  const bool down = style == 4 || style == 7;
  const bool up = style == 5 || style == 7;
  for (int r = 0; r < kCmdHatchRows; ++r) {
    for (int c = 0; c < 24; ++c) {
      // Straight lines are two pixels thick. The diagonals run from corner to corner, so they join
      // up when the tile repeats.
      if ((horizontal && (r == 11 || r == 12)) || (vertical && (c == 11 || c == 12)) ||
          (down && r == c) || (up && c == 23 - r)) {
        SetInk(tile, r, c);
      }
    }
  }
  return tile;
}
constexpr HatchTile kHatchTiles[6] = {MakeHatch(2), MakeHatch(3), MakeHatch(4),
                                      MakeHatch(5), MakeHatch(6), MakeHatch(7)};

LONG FloorMod(LONG a, LONG m) {
  // The remainder takes the sign of a: -3 % 16 is -3, which becomes 13. m must be positive.
  const LONG r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

// The masks wrap any row or column into the cell, negative ones too: -1 reads 15.
BYTE CmdGreyThreshold(int row, int column) { return kThreshold[row & 15][column & 15]; }

const BYTE* CmdGetPattern(const RmJobData* job, int grey, int* rowBytes, int* rows) {
  // A user tile takes precedence, and the grey is then ignored.
  if (const BYTE* user = CmdUserPattern(job, job->page.drawColour, rowBytes, rows)) return user;
  *rowBytes = kCmdGreyRowBytes;
  *rows = kCmdGreyRows;
  return kGreyTiles[std::clamp(grey, 0, kCmdGreyPatternCount - 1)].data();
}

const BYTE* CmdHatchTile(int style) {
  if (style < 2 || style > 7) return nullptr;
  return kHatchTiles[style - 2].data();
}

int CmdPatternRow(const BYTE* tile, int rowBytes, int rows, int kind, LONG x, LONG y, BYTE* out) {
  const BYTE* row = tile + static_cast<std::ptrdiff_t>(FloorMod(y, rows)) * rowBytes;
  // x is made non-negative before the division, which would otherwise round towards zero and give
  // pixel -1 the byte of pixel 0. With a 2-byte row, x = -1 starts at byte 1.
  const LONG start = FloorMod(FloorMod(x, 0x40000000) / 8, rowBytes);
  const BYTE invert = kind == 2 ? 0xFF : 0x00;
  // `out` needs room for rowBytes bytes and must not overlap the tile row.
  for (int i = 0; i < rowBytes; ++i) out[i] = row[(start + i) % rowBytes] ^ invert;
  return rowBytes;
}

int CmdPatternRowShifted(const BYTE* tile, int rowBytes, int rows, int kind, LONG x, LONG y,
                         BYTE* out) {
  const BYTE* row = tile + static_cast<std::ptrdiff_t>(FloorMod(y, rows)) * rowBytes;
  const LONG px = FloorMod(x, 0x40000000);
  const LONG start = (px / 8) % rowBytes;
  const int shift = static_cast<int>(px % 8);
  const BYTE invert = kind == 2 ? 0xFF : 0x00;
  for (int i = 0; i < rowBytes; ++i) {
    const unsigned here = row[(start + i) % rowBytes];
    const unsigned next = row[(start + i + 1) % rowBytes];
    // With a 2-byte row, x = 19 gives start 0 and shift 3: out[0] takes the low five bits of byte
    // 0, then the top three of byte 1. The last byte borrows from the row's start, so the result
    // still repeats every rowBytes bytes.
    const unsigned value = shift == 0 ? here : (here << shift) | (next >> (8 - shift));
    out[i] = static_cast<BYTE>(value) ^ invert;
  }
  return rowBytes;
}

int CmdClampTextDensity(int density) { return std::clamp(density, -100, 127); }

void CmdTextDensity(const RmJobData* job, LONG x, LONG y, int count, BYTE* row) {
  const int d = CmdClampTextDensity(job->page.textDensity);
  if (d == 0 || count <= 0) return;
  int rowBytes = 0;
  int rows = 0;
  // The row is fetched inverted, so a grey tile of index g gives a mask set where the threshold is
  // below g. Density -1 reads index 198 and the AND keeps 198 of 256 pixels, -100 reads 0 and
  // clears all; density 127 reads 254 and the OR inks all but two.
  const BYTE* tile = CmdGetPattern(job, d < 0 ? 200 + 2 * d : 2 * d, &rowBytes, &rows);
  BYTE mask[4];
  CmdPatternRowShifted(tile, rowBytes, rows, 2, x, y, mask);
  for (int i = 0; i < count; ++i) {
    if (d < 0) {
      row[i] &= mask[i % 2];
    } else {
      row[i] |= mask[i % 2];
    }
  }
}
