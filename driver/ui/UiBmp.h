// The picture control's draw lists: the builders of the setting pictures
// (the page layout, the colour settings, the second colour) answer a list of
// bitmaps with their places, ended by an element whose bitmap is null; the
// painter draws it and frees it with UiBmpFreeList.
#pragma once

#include "platform/gdi/gdi_records.h"
#include "platform/win/win_types.h"

struct UiSetDat;

// One element of a draw list: the bitmap and its top-left corner in the
// picture control's client coordinates.
struct PreviewBitmapItem {
  HBITMAP bitmap;
  INT x;
  INT y;
};

// Results of the picture builders; the painter draws nothing for any but
// kUiBmpOk.
inline constexpr WORD kUiBmpOk = 0;
inline constexpr WORD kUiBmpMissingArgument = 1;
inline constexpr WORD kUiBmpNoMemory = 2;
inline constexpr WORD kUiBmpReadFailure = 3;
inline constexpr WORD kUiBmpMissingResource = 5;
inline constexpr WORD kUiBmpFailure = 6;

// The value of a setting item of the working pair as a number (16-bit signed
// items keep their sign): true, or false when it cannot be read.
bool UiBmpReadValue(const UiSetDat* working, WORD item, LONG* out);

// A list of `count` elements and the terminator, all null (PsMem); null when
// memory is short or the count is out of range.
PreviewBitmapItem* UiBmpAllocList(LONG count);
// A one-element list of `bitmap` at (0, 0) into `list`: 0, or 2 when memory
// is short (the bitmap is then deleted).
WORD UiBmpOneItemList(HBITMAP bitmap, PreviewBitmapItem** list);
// Deletes each bitmap up to the terminator and frees the list; null is left
// alone.
void UiBmpFreeList(PreviewBitmapItem* list);

// Loads bitmap `id` of the resource module: a bitmap of 256 colours (or of 8
// bits a pixel without a colour count) goes through the palette in
// `paletteSlot` (made there at the first use; the caller deletes it), any
// other through LoadBitmapW. 0, 5 the resource is missing or refused, 2 no
// palette could be made, 6 no bitmap could be made.
WORD UiBmpLoad(HINSTANCE module, HWND window, WORD id, HPALETTE* paletteSlot, HBITMAP* bitmap);
// The same for a packed DIB of `size` bytes in memory (header, colour table,
// bits), checked before use: 0, 2 no palette, 6 a refused DIB or no bitmap.
WORD UiBmpFromDib(HINSTANCE module, HWND window, const BITMAPINFOHEADER* dib, DWORD size,
                  HPALETTE* paletteSlot, HBITMAP* bitmap);

// Background modes of a drawing: a pattern of resource bitmap 374; the
// control's snapshot when it has one (else the button face); any other value
// the button-face colour.
inline constexpr DWORD kUiBmpBackPattern = 0x808000;
inline constexpr DWORD kUiBmpBackSnapshot = 0;
inline constexpr DWORD kUiBmpBackButtonFace = 0xFFFFFFFF;
inline constexpr WORD kUiBmpPatternBitmap = 374;
// The colour that a bitmap drawn with transparency leaves out.
inline constexpr COLORREF kUiBmpTransparent = 0xFF00FF;

// TRUE when the screen has 16 or 32 bits a pixel.
BOOL UiBmpIsHighColor();
// Every pixel of `mask` that is not white becomes black, through an 8-bit
// form whose colour table holds black and white: 1, or 0 on failure.
int UiBmpMakeBinaryMask(HDC dc, HBITMAP mask, SIZE size);
// A new bitmap compatible with `dc`: white where `bitmap` is magenta, black
// elsewhere; null on failure (nothing is left made).
HBITMAP UiBmpMakeTransparentMask(HDC dc, HBITMAP bitmap, SIZE size);
// Draws one element at its place: copied, or with its magenta parts left
// out (the element's bitmap loses them: they become black). 0, or 6.
WORD UiBmpDrawItem(HINSTANCE module, HDC dc, const PreviewBitmapItem* item, HPALETTE palette,
                   BOOL transparent);
// Fills `rect` of `dc` with the background of `mode` for the picture control
// `control` (whose snapshot node serves mode 0). 0, or 6.
WORD UiBmpFillBackground(HINSTANCE module, HWND control, HDC dc, const RECT* rect, DWORD mode,
                         HPALETTE* paletteSlot);
// Draws the list into `rect` of `dc`: with the palette selected, offscreen
// through a memory bitmap (elements then drawn with transparency), over the
// background when `fill` is set. 0, or 6 (every object made is released).
WORD UiBmpDrawList(HINSTANCE module, HWND control, HDC dc, const RECT* rect,
                   const PreviewBitmapItem* list, HPALETTE palette, BOOL offscreen, BOOL fill,
                   DWORD mode);
// UiBmpDrawList over the control's client area.
WORD UiBmpDrawControl(HINSTANCE module, HWND control, const PreviewBitmapItem* list,
                      HPALETTE palette, BOOL offscreen, BOOL fill, DWORD mode);
