// The colour sample (control 1282): resource bitmap 373 whose colour table is
// recoloured by the colour adjustment settings, region by region, and shown
// in grey for monochrome.
#pragma once

#include "driver/ui/UiBmp.h"
#include "driver/ui/UiDocument.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_types.h"

// Kept in the page's document for one paint of the sample.
struct ColorSampleData {
  HGLOBAL resource;                // of bitmap 373
  BITMAPINFOHEADER* copy;          // its header and colour table (PsMem)
  const BITMAPINFOHEADER* bitmap;  // the resource itself
};

// Palette indexes recoloured by one adjustment group.
struct ColorRegion {
  SHORT group;
  SHORT first;
  SHORT last;
};

inline constexpr WORD kUiBmpColorSampleBitmap = 373;

// The adjustment of one group: its three values (brightness, saturation,
// contrast) and the colour mode.
struct ColorSampleAdjustment {
  SHORT values[3];
  LONG colorMode;
  LONG item271;
};

// Makes the page's sample data: 0, 1 a missing argument, 2 no memory, 5
// bitmap 373 is missing (or refused), 6 the page has no document.
WORD UiBmpLccPrepare(HINSTANCE module, HWND page);
// Frees the page's sample data.
void UiBmpLccRelease(HWND page);
// The adjustment of group 0-3: 0, 3 a read failure, 6 a group out of range.
WORD UiBmpLccReadAdjustment(LONG group, const UiSetDat* working, ColorSampleAdjustment* out);
// Recolours the region's entries of `copy` from the resource's own colour
// table: 0, 1 a missing argument.
WORD UiBmpLccRecolor(const ColorSampleAdjustment* adjustment, const ColorRegion* region,
                     BITMAPINFOHEADER* copy, const BITMAPINFOHEADER* bitmap);
// The sample as a one-element list at (0, 0) and its palette: 0, 1 a missing
// argument (or no prepared data), 3 a setting cannot be read, 6 no palette or
// bitmap.
WORD UiBmpLccBuildPicture(HINSTANCE module, HWND window, HWND page, DWORD controlId,
                          const UiSetDat* working, PreviewBitmapItem** list, HPALETTE* palette);
