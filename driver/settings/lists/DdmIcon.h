// Pictures of list values: the packed device-independent bitmap of an icon
// that the driver data file gives for a value (the header, the colour table,
// the colour rows and then the 1-bit AND mask, both bottom-up, the header's
// height counting both halves) made into an icon the user interface draws,
// with the palette of its colour table.
//
// The icon is kept device-independent: its colour rows top-down as 32-bit
// 0x00RRGGBB pixels and its mask top-down, one 32-pixel row of 4 bytes per
// pixel row (a set bit lets the background through).
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// Icons are at most 32 by 32 pixels: the mask holds 32 rows of 32 pixels.
inline constexpr LONG kDdmIconMaxSide = 32;
inline constexpr std::size_t kDdmIconMaskRowBytes = 4;

struct DdmIcon {
  HINSTANCE module;  // the module the icon belongs to
  LONG width;
  LONG height;
  WORD planes;
  WORD bitsPixel;
  DWORD pixels[kDdmIconMaxSide * kDdmIconMaxSide];  // width x height used, top-down
  BYTE mask[kDdmIconMaxSide * kDdmIconMaskRowBytes];
};

struct DdmPaletteEntry {
  BYTE red;
  BYTE green;
  BYTE blue;
  BYTE flags;
};

struct DdmPalette {
  WORD version;  // 0x300
  WORD count;
  DdmPaletteEntry entries[256];
};

// Makes the icon and the palette of a packed bitmap of `bytes` bytes. 1 with
// both (the palette is none for a picture without colour table), else 0; a
// palette made before the failure is still handed out. Pictures wider or
// higher than 32 pixels, compressed ones, top-down ones, and bitmaps shorter
// than their rows are refused. The caller's bytes are not changed.
int DdmCreateIconFromDib(HINSTANCE module, const BYTE* dib, std::size_t bytes, DdmIcon** icon,
                         DdmPalette** palette);
// The palette of a packed bitmap's colour table; none for a bitmap without
// one (more than 8 bits a pixel) or one that does not fit its bytes.
DdmPalette* DdmCreateDibPalette(const BYTE* dib, std::size_t bytes);

void DdmDestroyIcon(DdmIcon* icon);
void DdmDeletePalette(DdmPalette* palette);

// The colour of pixel (x, y) counted from the top left, and whether the mask
// lets the background through there.
DWORD DdmIconPixel(const DdmIcon* icon, LONG x, LONG y);
bool DdmIconTransparent(const DdmIcon* icon, LONG x, LONG y);
