// The driver's realised brush: the block the engine allocates for a brush
// that is not solid (BRUSHOBJ_pvAllocRbrush) and hands back to every later
// drawing with that brush. A 40-byte head, the pattern rows (each padded to
// 4 bytes; none for a hatch brush), then the colour table of the brush's
// translation. The pattern fills read it (Pat.h).
#pragma once

#include <cstddef>

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// Stored pixel formats: the pattern's own 1, 4 and 8 bits, or 24-bit BGR.
inline constexpr DWORD kRealizedFormat1 = 1;
inline constexpr DWORD kRealizedFormat4 = 2;
inline constexpr DWORD kRealizedFormat8 = 3;
inline constexpr DWORD kRealizedFormatBgr = 5;
inline constexpr DWORD kRealizedHeadBytes = 40;
// Hatch indices below this are hatch brushes; the others are patterns.
inline constexpr DWORD kRealizedFirstPattern = 6;

struct RealizedBrush {
  LONG width;
  LONG height;
  DWORD format;  // kRealizedFormat*
  WORD flags;    // the pattern's fjBitmap; bit 0 (BMF_TOPDOWN) rows top-down
  WORD reserved1;
  DWORD colourCount;
  DWORD tableOffset;  // from the record start
  DWORD hatch;        // 0 to 5 hatch styles, 6 and above patterns
  BYTE reserved2[12];
  // Pixel rows from byte 40, then the colour table.
};
static_assert(sizeof(RealizedBrush) == kRealizedHeadBytes);
static_assert(offsetof(RealizedBrush, format) == 8 && offsetof(RealizedBrush, flags) == 12 &&
              offsetof(RealizedBrush, colourCount) == 16 &&
              offsetof(RealizedBrush, tableOffset) == 20 && offsetof(RealizedBrush, hatch) == 24);

// The pixel rows of a realised brush, and its colour table (u32 device
// colours, byte 0 blue, byte 1 green, byte 2 red).
const BYTE* RealizedBrushRows(const RealizedBrush* brush);
const DWORD* RealizedBrushTable(const RealizedBrush* brush);

// Realises a brush for the engine: TRUE, or FALSE (with
// ERROR_INVALID_PARAMETER for a missing argument or an invalid PDEV) for a
// pattern format it cannot store or a block the engine cannot allocate. The
// mask surface is not used.
BOOL DrvRealizeBrushImpl(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                         XLATEOBJ* pxlo, ULONG iHatch);
