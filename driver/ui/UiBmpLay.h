// The page-layout picture: how the current settings put the document on
// paper, composed from small resource bitmaps in ten layers (collate, duplex
// binding mark, colour mark, sheet outline, N-up sheets, page content,
// header/footer mark, position mark, edge mark, edge-and-corner mark), each
// at a fixed offset; nothing is scaled.
#pragma once

#include "driver/ui/UiBmp.h"
#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// The settings one paint of the picture uses, with their defaults.
struct LayoutPictureSettings {
  WORD item294 = 0;
  SHORT orientation = 1;       // item 7: 1 portrait, 2 landscape
  SHORT sheetOrientation = 1;  // derived: 1 portrait, 2 landscape
  DWORD collate = 0;           // 1 when item 18 is 1
  WORD paperSource = 7;        // item 265
  WORD item388 = 0;
  SHORT duplex = 1;  // item 16: 1 simplex, 2, 3
  BYTE colorMode = 0;
  WORD pagesPerSheet = 1;  // item 295
  WORD nupOrder = 0;       // item 264
  WORD layoutKind = 0;     // item 321
  WORD tilingGrid = 514;   // item 296
  DWORD flag1285 = 0;
  const WCHAR* headerFooterName = nullptr;  // item 297, into the settings
  WORD position = 0;                        // item 320, 0-10
  WORD edge = 0;                            // item 341, 0-5
  SHORT paperSize = 9;                      // item 8
  WORD item322 = 0;
  DWORD flag1290 = 0;
  INT sheetShiftX = 0;  // moves the first bitmaps of layers 4 and 5
  INT sheetShiftY = 0;
  INT pictureShiftX = 0;  // moves every bitmap
  INT pictureShiftY = 0;
  BYTE item437 = 0;
};

// One row of a layer table: the key it answers and up to two bitmaps with
// their offsets. A table ends with a row whose first bitmap id is 0.
struct PictureLayerEntry {
  BYTE key;
  DWORD firstId;
  BYTE firstX;
  BYTE firstY;
  DWORD secondId;  // 0: none
  BYTE secondX;
  BYTE secondY;
};

inline constexpr int kUiBmpLayerCount = 10;
// The rows a layer table can hold, its end row included.
inline constexpr int kUiBmpLayerRows = 25;
struct UiBmpLayerTable {
  PictureLayerEntry rows[kUiBmpLayerRows];
};

// One bitmap to place: its id and its place in the picture.
struct UiBmpLayPlacement {
  DWORD id;
  INT x;
  INT y;
};
// The most bitmaps one picture places.
inline constexpr int kUiBmpLayMaxPlaced = 2 * kUiBmpLayerCount;

// Reads one item for the picture: 1 when the sheet keeps no constraint
// result for it or shows it disabled or hidden (the value is not read),
// 0 read, 4 the read failed, 2 a missing argument.
WORD UiBmpLayReadItem(const UiSetDat* working, HWND page, WORD itemId, ULONGLONG* value);
// Reads the picture's settings (defaults where an item is not read) and
// derives the sheet orientation: 0, 2 a missing argument, 4 a read failure.
WORD UiBmpLayReadSettings(const UiSetDat* working, HWND page, LayoutPictureSettings* settings);
// The content and duplex keys of the settings: 0, or 1 for an unexpected
// sheet orientation, duplex value or item 294 value.
WORD UiBmpLayMakeKeys(const LayoutPictureSettings* settings, BYTE* contentKey, BYTE* duplexKey);
// Builds the chosen layers' tables in their build order (which may set the
// shifts) and picks one row per layer (null: no layer or no row for its
// key); answers the number of bitmaps to place.
int UiBmpLaySelectLayers(LayoutPictureSettings* settings, BYTE contentKey, BYTE duplexKey,
                         UiBmpLayerTable tables[kUiBmpLayerCount],
                         const PictureLayerEntry* chosen[kUiBmpLayerCount]);
// The bitmaps of the picture in draw order with their final places: 0 with
// `count` set, or the key error of UiBmpLayMakeKeys.
WORD UiBmpLayPlan(LayoutPictureSettings* settings, UiBmpLayPlacement placed[kUiBmpLayMaxPlaced],
                  int* count);
// Loads the placement's bitmap into `item`: 1, or 0 when it does not load.
int UiBmpLayLoadPlaced(HINSTANCE module, PreviewBitmapItem* item,
                       const UiBmpLayPlacement* placement);
// The picture of the page's working settings: 0 with a new draw list (the
// caller's), 1 bad argument or unusable settings, 3 a setting cannot be
// read, 2 no memory, 5 a bitmap did not load (no list).
WORD UiBmpLayBuildPicture(HINSTANCE module, HWND page, DWORD controlId, const UiSetDat* working,
                          PreviewBitmapItem** list);
