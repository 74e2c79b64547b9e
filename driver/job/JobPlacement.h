// Placement of logical pages on their sheets, in points: the page set-up
// record (tenths of a millimetre) turned into the page layout's placement
// record (device pixels, PageLayoutRecord), the layout's page transform
// turned into points, the transform of the current page and of a stamp, the
// sheet-turn decision and the rotation record of the private escapes.
// LayoutGetPageRect and JobSetStampPosition are declared for the rendering
// side in driver/common/JobServices.h.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/JobServices.h"
#include "driver/common/RenderRecords.h"
#include "platform/win/win_types.h"

struct RmPdev;

// The axis of a length: its page resolution.
inline constexpr int kLayoutAxisX = 1;
inline constexpr int kLayoutAxisY = 2;  // any value other than kLayoutAxisX

// *out := length (tenths of a millimetre) x the axis's page resolution /
// 254. 0; -1 for a missing argument or a resolution that is not positive
// (out unchanged).
int LayoutToDevicePixels(const JobPageSetup* setup, float* out, LONG length, int axis);
// The same, returned: 0 on failure.
float LayoutScaleLength(const JobPageSetup* setup, LONG length, int axis);
// The placement record from the page set-up: the logical page (turned when
// the orientation is landscape), its printable box, the paper and its
// printable box, the layout settings and the logical page's margins, each
// length through LayoutToDevicePixels on its axis. LayoutGetPageRect is the
// checked entry. 0, or -1 for a missing argument.
int LayoutToDevice(PageLayoutRecord* placement, const JobPageSetup* setup);
// out := a shift by the placement's printable left and top, y turned over
// about its page length, the transform, then device pixels to points (72 /
// the page resolutions). 0, or -1 for a missing argument or a resolution
// that is not positive.
int XformDeviceToPoints(const JobPageSetup* setup, const PageLayoutRecord* placement,
                        const LayoutTransform* transform, LayoutTransform* out);
// The transform, in points, of logical page `pageNumber` (0-based) on a
// front (side 0) or back (side 1) sheet side. 0, or -1 for another side, a
// missing argument or a placement the layout refuses. LayoutPlaceForSide is
// the checked entry.
int LayoutPlacePage(LayoutTransform* out, const JobPageSetup* setup, WORD pageNumber, int side);
int LayoutPlaceForSide(LayoutTransform* out, const JobPageSetup* setup, WORD pageNumber, int side);
// The current logical page's transform: LayoutPlacePage with the PDEV's page
// set-up, its count of logical pages on the side and its sheet side.
int JobGetPageTransform(RmPdev* pdev, LayoutTransform* out);
// Whether the sheet lies turned for the page set-up: the orientation (the
// landscape flag in a booklet) with 1 page per side, landscape 0 with 2 or
// 8, the landscape flag with 4, inverted for a booklet; 0 for any other
// count of pages per side, 1 without a PDEV.
int JobIsSheetTurned(const RmPdev* pdev);

// The rotation record of the private escapes: a transform and the extents
// of what it turns.
struct PescRotation {
  LayoutTransform transform;
  float xExtent;
  float yExtent;
};
// Fills the record's transform for a turn of 90, 180 or 270 degrees with the
// scale factors b (x) and c (y); any other angle gives {b, 0, 0, c, 0, 0}.
// 0, or -1 for a null record.
int PescSetRotation(PescRotation* record, int degrees, float xFactor, float yFactor);
