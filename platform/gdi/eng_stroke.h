// Strokes turned into regions. A cosmetic line is one pixel wide: along its
// longer axis it lights the pixel nearest the line at each pixel centre
// (centres at whole coordinates here, so a line from (0, 5) to (10, 5) lights
// pixels 0 to 9 of row 5), the last pixel of an open figure left out. A
// geometric pen has a width in world units: its outline is the union of
// convex pieces — a rectangle per segment, a join at each inner corner
// (round: the sector of the pen's circle outside both rectangles; bevel; or
// miter while the miter length over the width stays within the limit), a cap
// at each open end (round: the half circle beyond it; square; butt) — made in
// world space and mapped to the device by the stroke's transform, each piece
// lighting the pixels whose centres it holds, so that their union is lit.
//
// Styles: the style array alternates dashes and gaps (an odd count is read
// twice, so the parts alternate), LA_STARTGAP starts with a gap, and
// LA_ALTERNATE lights every other pixel of a cosmetic line. A cosmetic
// line's style advances by the device's x (or y) style step per pixel along
// its longer axis, and an element of the array lasts its value times the
// style denominator; the style state holds the element index in its high word
// and the position within the element in its low word, and is left where the
// stroke ends. A geometric style is in world units, starts each figure at the
// state's distance into the array, and caps every dash.
#pragma once

#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_region.h"

namespace platform::gdi {

struct StyleSteps {
  LONG x = 1;
  LONG y = 1;
  LONG den = 1;
};

// The pixels of one-pixel lines along the figures, within `window`, as
// bands; styled by `la` (null: solid), whose style state is advanced.
bool cosmetic_region(const Figures& path, LINEATTRS* la, StyleSteps steps, const RECTL& window,
                     std::vector<RECTL>* bands);

// The region of a stroke of `path` within `window`, not yet clipped,
// handed to `take` in pieces; `xform` null is the identity. The stroke is
// made a slice of rows at a time, each slice walking the whole path, its
// pieces united in the slice's pixels (Coverage): memory follows the
// window, not the length of the path. False when the path cannot be drawn:
// a pen of no number for a width, wider than any page, with a negative or
// endless dash, or under a flat transform; more than 1048576 dashes whose
// dashes and gaps average less than a device pixel; curves
// flattening to more than kMaxFigurePoints points (each told by
// refuse_path); or memory short.
bool stroke_path_pieces(PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* la, StyleSteps steps,
                        const RECTL& window, const TakeBands& take);

}  // namespace platform::gdi
