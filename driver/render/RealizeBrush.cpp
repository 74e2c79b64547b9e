/*
 * Turns a pattern or hatch brush into one block that later fills can read without the pattern
 * surface. DrvRealizeBrushImpl works out the full size first, with RowBits measuring a row, then
 * has the engine allocate the block and fills in head, colour table and rows. Patterns of 16 bits
 * and more pass through RowToBgr and end up as 24-bit BGR, while lower depths keep their indices
 * for lookup in the copied table.
 */
#include "driver/render/RealizeBrush.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/render/Pdev.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_palette.h"
#include "platform/win/win_errors.h"

namespace {

// Larger realised brushes are refused before the engine is asked.
constexpr std::uint64_t kMaxBrushBytes = 0x7FFFFFFF;

// The bits a stored row of the pattern takes, 0 for a format that cannot
// be stored.
std::uint64_t RowBits(ULONG format, std::uint64_t width) {
  switch (format) {
    case BMF_1BPP:
      return width;
    case BMF_4BPP:
      return width * 4;
    case BMF_8BPP:
      return width * 8;
    case BMF_16BPP:
    case BMF_24BPP:
    case BMF_32BPP:
      // All three depths are stored as BGR, so a 32-bit row shrinks and a 16-bit row grows.
      return width * 24;
    default:
      return 0;
  }
}

// One row of a 16-, 24- or 32-bit pattern as BGR bytes.
void RowToBgr(const BYTE* source, ULONG format, LONG width, XLATEOBJ* pxlo, BYTE* out) {
  for (LONG x = 0; x < width; ++x) {
    ULONG colour = 0;
    if (format == BMF_24BPP) {
      std::memcpy(out + 3 * x, source + 3 * x, 3);
      continue;
    }
    if (format == BMF_16BPP) {
      colour = static_cast<ULONG>(source[2 * x]) | (static_cast<ULONG>(source[2 * x + 1]) << 8);
    } else {
      std::memcpy(&colour, source + 4 * x, 4);
    }
    // Blue is the low byte of the device colour: 0x00112233 is stored as 33 22 11.
    const ULONG device = XLATEOBJ_iXlate(pxlo, colour);
    out[3 * x] = static_cast<BYTE>(device & 0xFF);
    out[3 * x + 1] = static_cast<BYTE>((device >> 8) & 0xFF);
    out[3 * x + 2] = static_cast<BYTE>((device >> 16) & 0xFF);
  }
}

}  // namespace

const BYTE* RealizedBrushRows(const RealizedBrush* brush) {
  return reinterpret_cast<const BYTE*>(brush) + kRealizedHeadBytes;
}

const DWORD* RealizedBrushTable(const RealizedBrush* brush) {
  return reinterpret_cast<const DWORD*>(reinterpret_cast<const BYTE*>(brush) + brush->tableOffset);
}

BOOL DrvRealizeBrushImpl(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                         XLATEOBJ* pxlo, ULONG iHatch) {
  (void)psoMask;
  if (pbo == nullptr || psoTarget == nullptr || psoPattern == nullptr || pxlo == nullptr ||
      !PdevIsValid(reinterpret_cast<const RmPdev*>(psoTarget->dhpdev))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool pattern = iHatch >= kRealizedFirstPattern;
  const ULONG format = psoPattern->iBitmapFormat;
  const LONG width = psoPattern->sizlBitmap.cx;
  const LONG height = psoPattern->sizlBitmap.cy;
  // Both stay 0 for a hatch brush, which puts its colour table right after the head, at byte 40.
  std::uint64_t rowBytes = 0;
  std::uint64_t pixelBytes = 0;
  if (pattern) {
    if (width <= 0 || height <= 0) return FALSE;
    const std::uint64_t bits = RowBits(format, static_cast<std::uint64_t>(width));
    if (bits == 0) return FALSE;
    // Rounds up to whole 32-bit words: 5 BGR pixels are 120 bits and take 16 bytes. This also
    // keeps the table offset a multiple of 4.
    rowBytes = (bits + 31) / 32 * 4;
    pixelBytes = rowBytes * static_cast<std::uint64_t>(height);
  }
  const DWORD colours =
      (pxlo->flXlate & XO_TABLE) != 0 && pxlo->pulXlate != nullptr ? pxlo->cEntries : 0;
  const std::uint64_t total = kRealizedHeadBytes + pixelBytes + std::uint64_t{colours} * 4;
  // The sum is 64-bit, so huge dimensions cannot wrap below the limit, and a total that passes
  // fits the 32-bit casts that follow.
  if (total > kMaxBrushBytes) return FALSE;
  auto* block = static_cast<BYTE*>(BRUSHOBJ_pvAllocRbrush(pbo, static_cast<ULONG>(total)));
  if (block == nullptr) return FALSE;
  // Row padding, the tail of rows with a shorter source stride and a hatch brush's size fields are
  // not written later and rely on this zeroing.
  std::memset(block, 0, static_cast<std::size_t>(total));
  auto* brush = reinterpret_cast<RealizedBrush*>(block);
  brush->hatch = iHatch;
  brush->colourCount = colours;
  brush->tableOffset = static_cast<DWORD>(kRealizedHeadBytes + pixelBytes);
  if (colours != 0) {
    std::memcpy(block + brush->tableOffset, pxlo->pulXlate, std::size_t{colours} * 4);
  }
  if (pattern) {
    brush->width = width;
    brush->height = height;
    brush->flags = psoPattern->fjBitmap;
    BYTE* rows = block + kRealizedHeadBytes;
    const auto* scan0 = static_cast<const BYTE*>(psoPattern->pvScan0);
    const auto* bits = static_cast<const BYTE*>(psoPattern->pvBits);
    const std::uint64_t stride =
        static_cast<std::uint64_t>(std::abs(static_cast<LONGLONG>(psoPattern->lDelta)));
    if (format == BMF_16BPP || format == BMF_24BPP || format == BMF_32BPP) {
      brush->flags |= BMF_TOPDOWN;
      brush->format = kRealizedFormatBgr;
      if (scan0 == nullptr) return FALSE;
      // pvScan0 is the top row and lDelta is negative for a bottom-up surface, so this walk stores
      // rows top-down either way, as the flag set above says.
      for (LONG y = 0; y < height; ++y) {
        RowToBgr(scan0 + static_cast<LONGLONG>(y) * psoPattern->lDelta, format, width, pxlo,
                 rows + static_cast<std::uint64_t>(y) * rowBytes);
      }
    } else {
      brush->format = format;
      if (bits == nullptr) return FALSE;
      // The rows as they lie in memory, each cut or padded to the stored row.
      const std::size_t copy = static_cast<std::size_t>(std::min(rowBytes, stride));
      // pvBits is the lowest address, so stepping by the absolute stride keeps the memory order,
      // and the copied fjBitmap still tells which way the rows run.
      for (LONG y = 0; y < height; ++y) {
        std::memcpy(rows + static_cast<std::uint64_t>(y) * rowBytes, bits + y * stride, copy);
      }
    }
  }
  pbo->pvRbrush = block;
  return TRUE;
}
