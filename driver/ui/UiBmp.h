// The picture control's draw lists: the builders of the setting pictures
// (the page layout, the colour settings, the second colour) answer a list of
// bitmaps with their places, ended by an element whose bitmap is null; the
// painter draws it and frees it with UiBmpFreeList.
#pragma once

#include "platform/gdi/gdi_records.h"
#include "platform/win/win_types.h"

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

// A list of `count` elements and the terminator, all null (PsMem); null when
// memory is short or the count is out of range.
PreviewBitmapItem* UiBmpAllocList(LONG count);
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
