// Setting pictures of one resource bitmap chosen by a few setting items: the
// colour-settings picture (control 1285) and the two second-colour pictures
// (controls 5231 and 5232); and the routines that turn a bitmap resource
// into a palette and a device bitmap, which the colour sample uses too.
#pragma once

#include "driver/ui/UiBmp.h"
#include "driver/ui/UiDocument.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_types.h"

// The bitmap resource `id` of the module (header, colour table, bits), or
// null when it is missing or its header, colour table or bits do not fit its
// bytes. `resource` receives the resource handle, `size` its bytes (either
// may be null).
const BITMAPINFOHEADER* UiBmpGrpFindBitmap(HINSTANCE module, WORD id, HGLOBAL* resource,
                                           DWORD* size = nullptr);
// Colour-table entries of a bitmap header: biClrUsed, else 2, 16 or 256 for
// 1, 4 or 8 bits a pixel, else 0; -1 when biClrUsed exceeds what the depth
// can index.
LONG UiBmpGrpColorCount(const BITMAPINFOHEADER* header);
// A palette of the bitmap's colour table; null without one (24 bits a
// pixel) or when memory is short. The bitmap must have passed
// UiBmpGrpFindBitmap's checks.
HPALETTE UiBmpGrpCreatePalette(const BITMAPINFOHEADER* bitmap);
// A device bitmap compatible with the window's display context, made through
// a memory context with the palette selected and realised, from `header`
// (with its colour table) and the bits of `resource` after its colour table.
// Null on failure (nothing is left made).
HBITMAP UiBmpGrpCreateBitmap(HWND window, const BITMAPINFOHEADER* header,
                             const BITMAPINFOHEADER* resource, HPALETTE palette);

// The bitmap of the colour settings: the id, or -1 for no picture.
LONG UiBmpGrpColorBitmapId(LONG colorMode, LONG item271, LONG item390, LONG method);
// The bitmap of the second-colour level: the id, or -1 when item 442 is
// neither 0 nor 1.
LONG UiBmpGrpLevelBitmapId(BOOL flag1311, LONG item458, LONG item442, LONG level);

// The pictures: 0 with a one-element list at (0, 0) (and the palette beside
// it), 1 a missing argument, 2 no memory or no palette, 3 a setting cannot
// be read, 5 the bitmap resource is missing, 6 no picture for the values or
// the bitmap cannot be made. The caller deletes whatever palette it gets.
WORD UiBmpGrpColorPicture(HINSTANCE module, HWND window, DWORD controlId, const UiSetDat* working,
                          PreviewBitmapItem** list, HPALETTE* palette);
WORD UiBmpGrpPlusColorPicture(HINSTANCE module, HWND window, DWORD controlId,
                              const UiSetDat* working, PreviewBitmapItem** list, HPALETTE* palette);
WORD UiBmpGrpPlusLevelPicture(HINSTANCE module, HWND window, DWORD controlId,
                              const UiSetDat* working, PreviewBitmapItem** list, HPALETTE* palette);
