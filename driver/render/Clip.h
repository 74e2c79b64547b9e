// Drawing state and clipping shared by the drawing back ends: the selection
// of the clip of one drawing call (a rectangle remembered in the PDEV, or a
// clip polygon loaded into the band), the flattened copy of the last complex
// clip path that saves the work when consecutive calls share a clip, the
// clipping of segments and spans to the band clip polygon, and the
// conversion between MIX and ROP4 codes.
//
// The band clip polygon is the job record's band point buffer (device
// pixels: the 28.4 coordinates shifted right by 4) with the point count of
// each figure of the clip path beside it; it is made on first use in a
// drawing call and released with the buffer at the end of the call
// (CmdFreePointBuffer).
#pragma once

#include "driver/common/RmPdev.h"
#include "driver/render/CmdSegment.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// The PDEV's clip state.
enum ClipState : INT {
  kClipNone = 0,
  kClipRect = 1,
  kClipPath = 2,  // a clip polygon is loaded into the band
  kClipPageStart = 3,
};

// Answers of ClipCachePath.
inline constexpr int kClipCacheFailed = 0;
inline constexpr int kClipCacheSame = 1;    // the copy already holds this path
inline constexpr int kClipCacheStored = 2;  // the path was stored in the copy
inline constexpr int kClipCacheNone = 3;    // no block for a copy: load from the path

// One entry of a flattened path per enumeration batch, followed by all the
// points: (2 x batches + points) x 8 bytes. The point pointers of a copy
// point into the copy itself.
struct ClipPathEntry {
  DWORD flags;  // the batch's PATHDATA flags
  DWORD count;
  POINTFIX* points;
};
static_assert(sizeof(ClipPathEntry) == 16 && sizeof(POINTFIX) == 8);

// The points a band clip polygon gets beyond the path's own when it is made.
inline constexpr LONG kClipPolygonSpare = 100;

// Makes the clip of `pco` the clip of the current drawing call; `ppo` is a
// clip path the caller already holds (or null), `bounds` the device
// rectangle the drawing covers (or null). 1, or 0 when a complex clip cannot
// be had, cached or loaded: the drawing call then fails rather than draw
// unclipped.
int ClipSelect(RmPdev* pdev, CLIPOBJ* pco, PATHOBJ* ppo, const RECTL* bounds);
int ClipSelectRect(RmPdev* pdev, CLIPOBJ* pco, const RECTL* bounds);
// At every page start: state kClipPageStart, no rectangle, no copy.
void ClipResetPage(RmPdev* pdev);
// Keeps a flattened copy of `ppo` in the PDEV's private heap (see the
// answers above).
int ClipCachePath(RmPdev* pdev, PATHOBJ* ppo);
// A flattened copy of a path in a tracked block (PsMemAlloc) that the caller
// frees, as a queued image keeps its clip path: 0 with the block, its byte
// size and its number of batches; -1 for a missing argument or an empty or
// too large path, -2 when memory is short (the block is then null).
int ClipFlattenPath(PATHOBJ* ppo, BYTE** copy, DWORD* bytes, DWORD* figures);
// Appends the figures of a path, or of a flattened copy holding
// `copyEntries` batches, to the band clip polygon, making it (with room for
// kClipPolygonSpare more points) when the call has none and growing it when
// a figure does not fit. 1, or 0 without a path or copy, or when the polygon
// cannot be made or grown.
int ClipLoadPolygon(RmPdev* pdev, PATHOBJ* ppo, const BYTE* copy, DWORD copyEntries);

// Clips a segment (device pixels) to the band clip polygon: 1 with the
// segment replaced by its first stretch inside the polygon (unchanged when
// no clip polygon is loaded), 2 when it misses the polygon, 0 on failure.
int ClipSegment(const RmPdev* pdev, CmdSegment* segment);
// Fills the span of `width` pixels from (x, y) (device pixels, y a band row)
// where it lies in the band clip polygon, or whole without one. 1, or 0 on
// failure.
int ClipFillSpan(RmPdev* pdev, LONG x, LONG y, LONG width);

// 1 when `size` equals the rectangle's width and height, `pco` is a single
// rectangle clip and its bounds do not contain the rectangle; else 0.
int ClipRectCuts(const SIZEL* size, const CLIPOBJ* pco, const RECTL* rect);
// out := rect with the bounds of pco (an empty result is not detected).
void ClipIntersect(const CLIPOBJ* pco, RECTL* out, const RECTL* rect);
// out := the rectangle of the two corners with left <= right, top <= bottom.
void RectNormalise(RECTL* out, LONG x1, LONG y1, LONG x2, LONG y2);

// Byte by byte: the ROP3 of each MIX code (1 to 16; 0 stands for 16) and
// back (a ROP3 outside the table gives 13, R2_COPYPEN).
ULONG MixToRop4(MIX mix);
MIX Rop4ToMix(ULONG rop4);
