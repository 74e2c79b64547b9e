// Placement of a rotated box (header, footer, job stamp or watermark text) on
// a page, once at an alignment or tiled over the whole page, and the mapping
// of points of the box onto the page.
#pragma once

#include "platform/win/win_types.h"

struct StampSize {
  float width;
  float height;
};

struct StampPoint {
  float x;
  float y;
};

struct StampPlacement {
  float m0, m1, m2, m3;  // cos a, sin a, -sin a, cos a
  float tx, ty;          // translation of the box's origin on the page
  float tileWidth, tileHeight;
  WORD tilesX, tilesY;  // both 0 for a single placement
};

inline constexpr LONG kStampMaxBoxes = 134217727;  // 0x7FFFFFF

// Mode 2 rotates the box about its centre, any other mode about a corner.
// `placement` 0 tiles the page; otherwise bits 8-11 hold the horizontal code
// (1 left, 2 centre, 3 right) and bits 0-3 the vertical code (1 top, 2 centre,
// 3 bottom). Answers the number of boxes (1 for a placement, tilesX x tilesY
// for tiling, at most kStampMaxBoxes; 0 when a box without extent is tiled),
// or -1 for a null argument.
LONG StampComputePlacement(const StampSize* page, const StampSize* box, SHORT angle, int mode,
                           WORD placement, StampPlacement* result);

// Maps a point of the box onto the page for box `index` (0-based, row by
// row). 0 done; -1 for a null argument or, when tiled, an index beyond the
// tiles.
int StampTransformPoint(const StampPlacement* result, const StampPoint* point, LONG index,
                        StampPoint* out);
