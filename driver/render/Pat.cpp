/*
 * Turns a brush object into fill state on the job. PatSelectBrush is the entry: it resets the
 * second colour, sets the raster operation, then branches to a solid colour, a hatch, a monochrome
 * tile or a colour bitmap. Each branch sends its colours through PatConvertColours, and a failure
 * there returns 0 before that colour or pattern is set. Patterns end up in the job's brushTile and
 * realizedBrush, or in bitmapBrush, and CmdSetHatchStyle then says which of them is in use. The
 * halftone tiles behind the monochrome case are computed at compile time from one fixed order of
 * pixels.
 */
#include "driver/render/Pat.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "driver/common/ComServices.h"
#include "driver/common/ComSettings.h"
#include "driver/job/RmJobData.h"
#include "driver/render/Clip.h"
#include "driver/render/Cmd.h"
#include "driver/render/VirtualPrinter.h"
#include "driver/settings/base/PsMem.h"
#include "platform/gdi/eng_brush.h"

namespace {

constexpr int kTileSide = 24;
constexpr int kTileRowBytes = 3;
constexpr DWORD kWhitePacked = 0xFFFFFF;
constexpr int kStyleTile = 1;
constexpr int kStyleFirstHatch = 2;
constexpr int kStyleBitmap = 12;
constexpr int kInkLevel = 10;  // grey levels up to this one ink a colour pattern
constexpr int kMixNop = 11;    // R2_NOP: a transparent background

// The halftone tiles. The paper bits of tile 2 lie on the lattice spanned by
// (6, 0) and (3, 3) through column 2 of row 0; each lattice point owns the
// 6 x 3 cell of offsets dx -3 to 2, dy -1 to 1 around it, and the tiles grow
// by one offset of every cell at a time, nearest offsets first, so that
// each tile holds the one below it. Tile 19 takes the last offset in 24 of
// the 32 cells; tile 1 is the first 102 bits of that order.
struct Offset {
  int dx;
  int dy;
};
constexpr Offset kGrowth[18] = {{0, 0},   {1, 0},  {-1, 0}, {0, 1},  {0, -1}, {1, 1},
                                {-1, -1}, {1, -1}, {-1, 1}, {2, 0},  {-2, 0}, {2, 1},
                                {-2, -1}, {2, -1}, {-2, 1}, {-3, 0}, {-3, 1}, {-3, -1}};
// 24 x 24 pixels divided into cells of 6 x 3 give 32 cells.
constexpr int kCells = 32;

// The order in which pixel (x, y) turns to paper: offset rank x 32 + cell.
constexpr int PaperRank(int x, int y) {
  int dy = y % 3;
  // A row with y % 3 == 2 belongs to the lattice row below it. Row 23 thus wraps to lattice row 0,
  // which lets the tile repeat without a seam.
  if (dy == 2) dy = -1;
  const int row = (y - dy + kTileSide) % kTileSide;  // the lattice row
  const int base = (row / 3) % 2 == 0 ? 2 : 5;
  // The double modulo keeps dx in -3 to 2 even when x lies left of the first lattice point. For x
  // = 0 with base 5 it gives dx 1, and px wraps to column 23, the last point of that row.
  const int dx = ((x - base + 3) % 6 + 6) % 6 - 3;
  const int px = (x - dx + kTileSide) % kTileSide;
  // Eight lattice rows of four points number the cells 0 to 31.
  const int cell = (row / 3) * 4 + px / 6;
  int rank = 0;
  while (kGrowth[rank].dx != dx || kGrowth[rank].dy != dy) ++rank;
  // Ranks run from 0 to 575 without repeats. Pixel (3, 0) has dx 1 and dy 0 in cell 0, so its rank
  // is 1 x 32 + 0 = 32: it is still ink in tile 2, which takes ranks below 32, and becomes paper
  // in tile 3.
  return rank * kCells + cell;
}

constexpr int PaperBits(int level) {
  if (level <= 0) return 0;
  // Level 1 breaks the rising series, with more paper than level 2 has. PatGreyLevel never returns
  // 1, so only a direct call of PatHalftoneTile reaches this tile.
  if (level == 1) return 102;
  if (level <= 18) return 32 * (level - 1);
  if (level == 19) return 568;
  return kTileSide * kTileSide;
}

constexpr std::array<PatTile, kPatTileCount> MakeTiles() {
  std::array<PatTile, kPatTileCount> tiles{};
  for (int level = 0; level < kPatTileCount; ++level) {
    const int bits = PaperBits(level);
    for (int y = 0; y < kTileSide; ++y) {
      for (int x = 0; x < kTileSide; ++x) {
        // One fixed rank compared with a growing limit is what nests the tiles. The leftmost pixel
        // is the highest bit of its byte.
        if (PaperRank(x, y) < bits) {
          tiles[level][y * kTileRowBytes + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        }
      }
    }
  }
  return tiles;
}

constexpr std::array<PatTile, kPatTileCount> kTiles = MakeTiles();

// Sets a band colour from packed red-low bytes.
void SetSecond(RmJobData* job, DWORD packed) {
  // Packed colours hold red in the low byte, while the byte triples here start with blue; mixing
  // the two orders swaps red and blue.
  CmdSetSecondColour(job, static_cast<int>(packed & 0xFF), static_cast<int>((packed >> 8) & 0xFF),
                     static_cast<int>((packed >> 16) & 0xFF));
}

bool PageFile(const RmPdev* pdev) { return ComIsPageFileMode(pdev) != 0; }

// The device colour bytes of table entry i (byte 0 blue).
void EntryBytes(const RealizedBrush* rbrush, DWORD i, BYTE* bgr) {
  // An index past the end of the table yields black instead of reading beyond it.
  const DWORD entry = i < rbrush->colourCount ? RealizedBrushTable(rbrush)[i] : 0;
  bgr[0] = static_cast<BYTE>(entry & 0xFF);
  bgr[1] = static_cast<BYTE>((entry >> 8) & 0xFF);
  bgr[2] = static_cast<BYTE>((entry >> 16) & 0xFF);
}

int ConvertOne(RmPdev* pdev, const BYTE* bgr, BYTE* out) {
  return PatConvertColours(pdev, pdev->objects.colorJud, pdev->objects.colorCnv, bgr, 1, 1, out);
}

// Pairs PSMEM_ALLOC with PSMEM_FREE, so the early returns of PatColourPattern release its work
// buffers.
struct PsMemDeleter {
  void operator()(BYTE* block) const { PSMEM_FREE(block); }
};
using PsMemBlock = std::unique_ptr<BYTE, PsMemDeleter>;

}  // namespace

// Clamps the level, so any int gives a valid tile: negative levels give tile 0, levels above 20
// give tile 20. The reference is to static data and stays valid.
const PatTile& PatHalftoneTile(int level) {
  if (level < 0) level = 0;
  if (level >= kPatTileCount) level = kPatTileCount - 1;
  return kTiles[static_cast<std::size_t>(level)];
}

int PatGreyLevel(DWORD packed) {
  const int r = static_cast<int>(packed & 0xFF);
  const int g = static_cast<int>((packed >> 8) & 0xFF);
  const int b = static_cast<int>((packed >> 16) & 0xFF);
  // The weights add up to 1000, so white gives 1000 / 50 = 20, the last tile. Both divisions cut
  // off: 0x808080 gives 128000 / 255 = 501 and level 10, while 0x8D8D8D gives 552 and level 11.
  const int lum = (300 * r + 590 * g + 110 * b) / 255;
  const int level = lum / 50;
  return level == 1 ? 0 : level;
}

DWORD PatPack(const BYTE* bgr) {
  return (DWORD{bgr[0]} << 16) | (DWORD{bgr[1]} << 8) | DWORD{bgr[2]};
}

// Swaps the outer bytes and drops the top one: 0x00332211 becomes 0x112233.
DWORD PatPackDevice(DWORD colour) {
  const BYTE bgr[3] = {static_cast<BYTE>(colour & 0xFF), static_cast<BYTE>((colour >> 8) & 0xFF),
                       static_cast<BYTE>((colour >> 16) & 0xFF)};
  return PatPack(bgr);
}

int PatConvertColours(RmPdev* pdev, ColorJudState* judgeState, ColorCnvObject* colourConversion,
                      const BYTE* bgr, LONG width, LONG height, BYTE* out) {
  if (pdev == nullptr || judgeState == nullptr || colourConversion == nullptr || bgr == nullptr ||
      out == nullptr)
    return 0;
  // Judging must come first, because it fills lastResult, which the conversion below reads. A
  // result other than 0 counts as failure here.
  if (ColorJudJudgeImage(&judgeState->lastResult, &pdev->job.state.colourSet, pdev, bgr, width,
                         height, nullptr, 0, kColorJudFormatDirect24, 24) != 0)
    return 0;
  const int converted = ColorCnvPrepareSolid(colourConversion, &judgeState->lastResult, pdev,
                                             &pdev->settings, bgr, out, width, height, 1);
  // Callers tell 1 from 2 when they pass the colour on, so any other result is folded into 0, the
  // failure value.
  return converted == 1 || converted == 2 ? converted : 0;
}

int PatSetSolid(RmPdev* pdev, int slot, const BYTE* colourBytes) {
  BYTE converted[3] = {};
  const int result = ConvertOne(pdev, colourBytes, converted);
  if (result == 0) return 0;
  VpSetColour(pdev->objects.virtualPrinter, static_cast<DWORD>(slot), result == 1 ? 4 : 3,
              converted);
  return 1;
}

int PatSetHatchColour(RmPdev* pdev, const BYTE* colourBytes, int slot, const ROP4* pRop4) {
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  // The background half of the MIX is its second byte. With R2_NOP there the colour is passed on
  // unconverted, so this branch cannot fail on a conversion.
  if (pRop4 != nullptr && ((Rop4ToMix(*pRop4) >> 8) & 0xFF) == kMixNop) {
    VpSetHatchBackColour(vp, static_cast<DWORD>(slot), 4, 2, colourBytes);
    return 1;
  }
  BYTE converted[3] = {};
  const int result = ConvertOne(pdev, colourBytes, converted);
  if (result == 0) return 0;
  VpSetHatchBackColour(vp, static_cast<DWORD>(slot), result == 1 ? 4 : 3, 1, converted);
  return 1;
}

int PatSetHatch(RmPdev* pdev, const BYTE* colourBytes, int slot, DWORD hatch,
                const POINTL* pptlBrushOrg) {
  (void)slot;
  (void)pptlBrushOrg;
  BYTE converted[3] = {};
  if (ConvertOne(pdev, colourBytes, converted) == 0) return 0;
  // The hatch lines are drawn in full ink; in page-file mode the second
  // colour chooses their plane.
  if (hatch <= HS_DIAGCROSS) {
    CmdSetHatchStyle(pdev->jobData, kStyleFirstHatch + static_cast<int>(hatch));
  }
  return 1;
}

// Drops the padding that rounds stored rows up to 4 bytes: a row 8 pixels wide takes 4 bytes in
// the brush but 1 in brushTile. Negative sizes count as 0.
void PatMonoPattern(RmJobData* job, const RealizedBrush* rbrush) {
  const LONG width = rbrush->width > 0 ? rbrush->width : 0;
  const LONG height = rbrush->height > 0 ? rbrush->height : 0;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) / 8;
  const std::uint64_t stored = (static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const BYTE* rows = RealizedBrushRows(rbrush);
  const bool topDown = (rbrush->flags & 1) != 0;
  std::memset(job->brushTile, 0, sizeof job->brushTile);
  std::uint64_t at = 0;
  // A pattern larger than brushTile is cut off where the array ends, though the width and height
  // recorded below are still those of the whole pattern.
  for (LONG y = 0; y < height && at < sizeof job->brushTile; ++y) {
    const LONG from = topDown ? y : height - 1 - y;
    const BYTE* row = rows + static_cast<std::uint64_t>(from) * stored;
    for (std::uint64_t k = 0; k < rowBytes && at < sizeof job->brushTile; ++k) {
      job->brushTile[at++] = row[k];
    }
  }
  job->brushTileWidth = width;
  job->brushTileHeight = height;
}

// Reads one byte for each pattern row, so it relies on PatMonoPattern having stored a pattern 8
// pixels wide. tileOut must not be brushTile itself: the eight rows are read three times, and the
// first output rows would overwrite them.
void PatTwoColourTile(const RmJobData* job, BYTE* tileOut, DWORD fore, DWORD back) {
  const PatTile& foreTile = PatHalftoneTile(PatGreyLevel(fore));
  const PatTile& backTile = PatHalftoneTile(PatGreyLevel(back));
  for (int y = 0; y < kTileSide; ++y) {
    // The 8 x 8 pattern's row repeated three times across.
    const BYTE mask = job->brushTile[y % 8];
    for (int k = 0; k < kTileRowBytes; ++k) {
      const int i = y * kTileRowBytes + k;
      tileOut[i] = static_cast<BYTE>((backTile[static_cast<std::size_t>(i)] & mask) |
                                     (foreTile[static_cast<std::size_t>(i)] & ~mask));
    }
  }
}

int PatSetMonoPattern(RmPdev* pdev, const BYTE* colourBytes, DWORD fore, DWORD back, int slot,
                      const RealizedBrush* rbrush, const POINTL* pptlBrushOrg) {
  (void)slot;
  (void)pptlBrushOrg;
  BYTE converted[3] = {};
  if (ConvertOne(pdev, colourBytes, converted) == 0) return 0;
  RmJobData* job = pdev->jobData;
  PatMonoPattern(job, rbrush);
  // Built in a local buffer because PatTwoColourTile still reads the pattern from brushTile.
  BYTE tile[kPatTileBytes];
  // A tile's set bits are paper, and inverting makes them ink. Black on white turns pattern byte
  // 0x81 into tile byte 0x81, then into 0x7E, so the pattern's 0 bits print.
  bool invert = true;
  if (!PageFile(pdev)) {
    PatTwoColourTile(job, tile, fore, back);
  } else if (fore == kWhitePacked) {
    PatTwoColourTile(job, tile, 0, kWhitePacked);
    invert = false;
  } else {
    // The background colour is not used here; white stands in its place, so only the foreground
    // leaves ink.
    PatTwoColourTile(job, tile, fore, kWhitePacked);
  }
  for (BYTE& b : tile) {
    if (invert) b = static_cast<BYTE>(~b);
  }
  // Replaces the pattern that PatMonoPattern put here; brushTileWidth and brushTileHeight keep the
  // pattern's own size.
  std::memcpy(job->brushTile, tile, sizeof tile);
  // The rasteriser reads the tile of style 1 from here.
  std::memcpy(job->realizedBrush, tile, sizeof tile);
  CmdSetHatchStyle(job, kStyleTile);
  return 1;
}

// Meant to be called twice: with a null `out` to learn the size, then with a buffer of at least
// that size. Output pixels follow one another without row padding, which is how PatColourPattern
// walks them.
int PatBrushToBgr(const RealizedBrush* rbrush, DWORD* bytes, BYTE* out) {
  if (rbrush == nullptr || bytes == nullptr) return 0;
  int bits = 0;
  switch (rbrush->format) {
    case kRealizedFormat4:
      bits = 4;
      break;
    case kRealizedFormat8:
      bits = 8;
      break;
    case kRealizedFormatBgr:
      bits = 24;
      break;
    default:
      return 0;
  }
  if (rbrush->width <= 0 || rbrush->height <= 0) return 0;
  const std::uint64_t width = static_cast<std::uint64_t>(rbrush->width);
  const std::uint64_t height = static_cast<std::uint64_t>(rbrush->height);
  const std::uint64_t stored = (width * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
  // An upper bound, not the exact count written. A 2 x 2 pattern of 4 bits has rows of 4 bytes and
  // asks for 6 x 4 x 2 = 48 bytes, of which 12 are filled.
  const std::uint64_t needed = std::uint64_t(24 / bits) * stored * height;
  // Worked out in 64 bits and capped here, so the casts to DWORD lose nothing.
  if (needed > 0x7FFFFFFF) return 0;
  if (out == nullptr) {
    *bytes = static_cast<DWORD>(needed);
    return 1;
  }
  if (*bytes < needed) return 0;
  *bytes = static_cast<DWORD>(needed);
  const BYTE* rows = RealizedBrushRows(rbrush);
  const DWORD* table = RealizedBrushTable(rbrush);
  const bool topDown = (rbrush->flags & 1) != 0;
  BYTE* to = out;
  for (std::uint64_t y = 0; y < height; ++y) {
    // Bottom-up brushes are read from their last stored row, so the output runs top to bottom
    // either way.
    const std::uint64_t from = topDown ? y : height - 1 - y;
    const BYTE* row = rows + from * stored;
    for (std::uint64_t x = 0; x < width; ++x, to += 3) {
      if (bits == 24) {
        std::memcpy(to, row + 3 * x, 3);
        continue;
      }
      // In 4-bit rows the high nibble is the left pixel: byte 0x10 holds index 1, then index 0.
      DWORD index = bits == 8 ? row[x] : (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
      const DWORD entry = index < rbrush->colourCount ? table[index] : 0;
      to[0] = static_cast<BYTE>(entry & 0xFF);
      to[1] = static_cast<BYTE>((entry >> 8) & 0xFF);
      to[2] = static_cast<BYTE>((entry >> 16) & 0xFF);
    }
  }
  return 1;
}

void PatFreeBrushBitmap(RmJobData* job) {
  // The pointer is cleared after freeing, so calling this again does nothing.
  if (job == nullptr || job->bitmapBrush == nullptr) return;
  PSMEM_FREE(job->bitmapBrush);
  job->bitmapBrush = nullptr;
  job->bitmapBrushWidth = job->bitmapBrushHeight = 0;
}

int PatColourPattern(RmPdev* pdev, const RealizedBrush* rbrush, int slot,
                     const POINTL* pptlBrushOrg) {
  (void)slot;
  (void)pptlBrushOrg;
  DWORD bytes = 0;
  if (PatBrushToBgr(rbrush, &bytes, nullptr) != 1 || bytes == 0) return 0;
  PsMemBlock bgr(static_cast<BYTE*>(PSMEM_ALLOC(bytes)));
  PsMemBlock converted(static_cast<BYTE*>(PSMEM_ALLOC(bytes)));
  if (bgr == nullptr || converted == nullptr || PatBrushToBgr(rbrush, &bytes, bgr.get()) != 1)
    return 0;
  const LONG width = rbrush->width;
  const LONG height = rbrush->height;
  if (PatConvertColours(pdev, pdev->objects.colorJud, pdev->objects.colorCnv, bgr.get(), width,
                        height, converted.get()) == 0)
    return 0;
  RmJobData* job = pdev->jobData;
  // The old bitmap goes before the new one is allocated. If that allocation fails, the job holds
  // no bitmap and no dangling pointer.
  PatFreeBrushBitmap(job);
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) + 7) / 8;
  const std::uint64_t size = rowBytes * static_cast<std::uint64_t>(height);
  auto* bitmap = static_cast<BYTE*>(PSMEM_ALLOC(static_cast<std::size_t>(size)));
  if (bitmap == nullptr) return 0;
  std::memset(bitmap, 0, static_cast<std::size_t>(size));
  const bool pageFile = PageFile(pdev);
  DWORD darkest = kWhitePacked;
  // Ink bits and the second colour come from the original pixels, not from the converted ones.
  const BYTE* pixel = bgr.get();
  const int freeBits = width % 8 != 0 ? 8 - width % 8 : 0;
  for (LONG y = 0; y < height; ++y) {
    BYTE* row = bitmap + static_cast<std::uint64_t>(y) * rowBytes;
    for (LONG x = 0; x < width; ++x, pixel += 3) {
      const DWORD packed = PatPack(pixel);
      if (PatGreyLevel(packed) <= kInkLevel) row[x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
      // Darkest means the lowest packed number, in which blue weighs most and red least. Each new
      // minimum is set at once, so the last one set is the lowest of the whole pattern; an
      // all-white pattern sets none.
      if (pageFile && packed != kWhitePacked && packed < darkest) {
        darkest = packed;
        SetSecond(job, packed);
      }
    }
    // The free bits of the last byte repeat the row's first pixels, so that
    // a row read byte by byte goes on with its start.
    if (freeBits != 0 && rowBytes > 1) {
      // With width 10 six bits are free. A first byte of 0xAA shifted right by 2 gives 0x2A, which
      // joins the two real pixels in the top bits. Patterns of up to 8 pixels have a single byte
      // and are left alone.
      row[rowBytes - 1] |= static_cast<BYTE>(row[0] >> (8 - freeBits));
    }
  }
  // The job owns the bitmap from here on; PatFreeBrushBitmap releases it.
  job->bitmapBrush = bitmap;
  job->bitmapBrushWidth = width;
  job->bitmapBrushHeight = height;
  CmdSetHatchStyle(job, kStyleBitmap);
  return 1;
}

int PatSelectBrush(RmPdev* pdev, int slot, const POINTL* pptlBrushOrg, BRUSHOBJ* pbo,
                   const ROP4* pRop4) {
  if (pbo == nullptr || pdev == nullptr || pdev->jobData == nullptr) return 0;
  RmJobData* job = pdev->jobData;
  // Cleared before anything else can fail, so no second colour of an earlier brush survives into
  // this one.
  job->page.secondColour = 0;
  const RealizedBrush* rbrush = nullptr;
  DWORD kind = kRealizedFirstPattern;  // solid
  // A solid colour of 0xFFFFFFFF marks a brush that is not solid, whose realisation must be
  // fetched.
  if (pbo->iSolidColor == 0xFFFFFFFF) {
    rbrush = static_cast<const RealizedBrush*>(BRUSHOBJ_pvGetRbrush(pbo));
    if (rbrush == nullptr) return 0;
    kind = rbrush->hatch;
  }
  // Set before the colours, so a brush that fails further down leaves the new raster operation
  // selected.
  if (pRop4 != nullptr &&
      VpSetRop(pdev->objects.virtualPrinter, 1, static_cast<DWORD>(Rop4ToMix(*pRop4) & 0xFF)) != 0)
    return 0;
  const bool pageFile = PageFile(pdev);
  if (rbrush != nullptr && kind < kRealizedFirstPattern) {
    BYTE back[3];
    BYTE hatch[3];
    // In a hatch's table entry 0 is the background and entry 1 the lines.
    EntryBytes(rbrush, 0, back);
    EntryBytes(rbrush, 1, hatch);
    if (pageFile) SetSecond(job, PatPack(hatch));
    if (PatSetHatchColour(pdev, back, slot, pRop4) == 0) return 0;
    return PatSetHatch(pdev, hatch, slot, kind, pptlBrushOrg);
  }
  if (rbrush == nullptr) {
    BYTE colour[3];
    colour[0] = static_cast<BYTE>(pbo->iSolidColor & 0xFF);
    colour[1] = static_cast<BYTE>((pbo->iSolidColor >> 8) & 0xFF);
    colour[2] = static_cast<BYTE>((pbo->iSolidColor >> 16) & 0xFF);
    if (PatSetSolid(pdev, slot, colour) == 0) return 0;
    const DWORD packed = PatPack(colour);
    // Forces the fill grey to 0 for a solid colour in page-file mode with vector paths on and a
    // path state set, unless CmdColourToRed returns 1 for it. White is left out unless item 463 is
    // set. It follows PatSetSolid, so this 0 is the last value the call gives the field.
    if (ComIsVectorPaths(pdev) != 0 && pageFile && CmdColourToRed(job, packed) != 1 &&
        job->page.pathState != 0 && (packed != kWhitePacked || ComGetItem463(pdev) != 0)) {
      job->page.fillGrey = 0;
    }
    return 1;
  }
  if (rbrush->format == kRealizedFormat1) {
    // Unlike a hatch, a monochrome pattern has its foreground in entry 0, for the 0 bits, and its
    // background in entry 1, for the 1 bits.
    BYTE foreBytes[3];
    BYTE backBytes[3];
    EntryBytes(rbrush, 0, foreBytes);
    EntryBytes(rbrush, 1, backBytes);
    const DWORD fore = PatPack(foreBytes);
    const DWORD back = PatPack(backBytes);
    if (pageFile) {
      SetSecond(job, fore);
      // Passed as red, green, blue, hence the reversed indexes.
      CmdSetHatchBackColour(job, backBytes[2], backBytes[1], backBytes[0]);
    }
    return PatSetMonoPattern(pdev, foreBytes, fore, back, slot, rbrush, pptlBrushOrg);
  }
  // Formats that PatBrushToBgr does not know end here too and return 0.
  return PatColourPattern(pdev, rbrush, slot, pptlBrushOrg);
}
