// The device-option picture (controls 1187 and 1310): a stack of bitmaps of
// the driver data file, each drawn when its conditions on setting items
// hold, so that the printer shows the options installed or chosen: the
// conditions, their evaluation, the growing draw list and the picture.
#pragma once

#include "driver/ui/UiBmp.h"
#include "driver/ui/UiDocument.h"
#include "platform/gdi/gdi_records.h"
#include "platform/win/win_types.h"

// One condition of a bitmap record.
struct PictureCondition {
  BYTE compareMode;  // 2: holds when different; else when equal
  WORD itemId;
  const void* value;  // laid out as the item's type
  BYTE connector;     // 2: or with the next; 3, 4: end of a group; else and
};

// The first and growing room of a device-option draw list.
inline constexpr LONG kUiBmpHwFirstRoom = 10;
inline constexpr LONG kUiBmpHwGrowth = 5;

// 1 when the condition counts for the control: every condition for 1187; for
// 1310 only those on the device-block flag items 4097-4128.
int UiBmpHwConditionApplies(const PictureCondition* condition, DWORD controlId);
// 0 holds, 1 does not hold, -1 the item cannot be read. Values compare by
// the item's type: 1, 4, 5 as 32-bit words, 2, 3 as 16-bit words, 6 as wide
// strings, 8 as bytes; another type never holds.
int UiBmpHwTestCondition(const PictureCondition* condition, BYTE compareMode,
                         const UiSetDat* working);
// Evaluates a record's conditions in order: 1 accepted, 0 not, -1 an item
// cannot be read. A record without conditions is accepted.
int UiBmpHwEvaluate(const PictureCondition* conditions, LONG count, DWORD controlId,
                    const UiSetDat* working);
// Adds the packed bitmap (`size` bytes: header, colour table, bits) at
// (x, y), growing the list by 5 when fewer than two places remain: 0, 5 the
// bitmap cannot be made, 6 an unsupported depth or a refused bitmap, 2 no
// memory.
WORD UiBmpHwAddBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD size, INT x, INT y,
                      PreviewBitmapItem** list, LONG* capacity, LONG* count);

// The device-option picture of control 1187 or 1310: every picture record of
// the page's driver data whose conditions hold, in ordinal order, as a
// bitmap at its two words, made for the display context of `window`. A
// bitmap that cannot be made is skipped. 0 with the list (possibly empty), 1
// a missing argument, 2 no memory, 3 a condition's item cannot be read, 4
// the driver data cannot be read, 6 no driver data or display context; on
// failure no list is left.
WORD UiBmpHwBuildPicture(HWND window, HWND page, DWORD controlId, const UiSetDat* working,
                         PreviewBitmapItem** list);
