/*
 * Paints filled paths, stroked paths, clips and single lines by turning each into a list of
 * rectangles and sending that list through one blt. The exported calls check their pointers, turn
 * the mix into a ROP4 and keep exceptions from leaving the C interface. Fills and strokes then
 * take the clip's rectangles and their bounds, and paint the path piece by piece as its region is
 * produced; EngPaint and EngLineTo hand over a whole region at once. Both ways end in
 * paint_region, which picks the device's hook or the engine's own blt.
 */
#include "platform/gdi/eng_paint.h"

#include <memory>
#include <optional>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_region.h"
#include "platform/gdi/eng_stroke.h"

namespace platform::gdi {
namespace {

// The style steps of the surface's device; one style unit a pixel without
// one.
StyleSteps style_steps(const SURFOBJ* so) {
  StyleSteps s;
  if (std::shared_ptr<DdiDevice> d = device_of(so)) {
    const GDIINFO& gi = d->gdi_info();
    // The three values are taken together or not at all: one that is zero or negative leaves the
    // default steps, so no mixture of device and default values arises.
    if (gi.xStyleStep > 0 && gi.yStyleStep > 0 && gi.denStyleStep > 0) {
      s = StyleSteps{gi.xStyleStep, gi.yStyleStep, gi.denStyleStep};
    }
  }
  return s;
}

// The clip's region on the surface and its bounds.
bool drawing_area(SURFOBJ* so, CLIPOBJ* clip, std::vector<RECTL>* bands, RECTL* window) {
  if (!clip_bands(clip, so->sizlBitmap, bands)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  *window = bounds_of(*bands);
  return true;
}

// A drawing handed on in pieces of its region (TakeBands), each cut to the
// clip and painted: a path of any length is painted whatever the count of
// its rectangles.
TakeBands painter(SURFOBJ* so, const std::vector<RECTL>& area, BRUSHOBJ* brush, POINTL* origin,
                  ROP4 rop4) {
  // The area is captured by reference and the rest by value, so the caller's vector must outlive
  // the returned function; fill and stroke keep it as a local across the whole walk. Pieces are
  // painted as they come, so a failure part way leaves the earlier ones on the surface. With a mix
  // that reads the destination, such as xor, a pixel present in two pieces would be changed twice.
  return [=, &area](std::vector<RECTL>& piece) {
    return paint_region(so, clip_piece(piece, area), brush, origin, rop4);
  };
}

bool fill(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* origin, ROP4 rop4,
          FLONG options) {
  std::vector<RECTL> area;
  RECTL window;
  if (!drawing_area(so, clip, &area, &window)) return false;
  take_path_refusal();
  if (!fill_path_pieces(path, options, window, painter(so, area, brush, origin, rop4))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

bool stroke(SURFOBJ* so, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
            POINTL* origin, LINEATTRS* line, ROP4 rop4) {
  std::vector<RECTL> area;
  RECTL window;
  if (!drawing_area(so, clip, &area, &window)) return false;
  take_path_refusal();
  if (!stroke_path_pieces(path, xform, line, style_steps(so), window,
                          painter(so, area, brush, origin, rop4))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return true;
}

}  // namespace

bool rop4_of_mix(MIX mix, ROP4* rop4) {
  // Only the low byte counts; higher bits of the mix are ignored, and a low byte of 0 is refused.
  ULONG code = mix & 0xFF;
  if (code < 1 || code > 16) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Bit (P << 1 | D) of code - 1 is the binary operation's result; the ROP3
  // has the same result for either source bit.
  ULONG binary = code - 1, rop3 = 0;
  // Bits 2, 1 and 0 of i are pattern, source and destination. Mix 13 (copy pen) gives binary 12,
  // whose bits 2 and 3 are set, so i = 4 to 7 match and the ROP3 is 0xF0. Mix 7 (xor) gives binary
  // 6 and 0x5A.
  for (ULONG i = 0; i < 8; ++i) {
    ULONG p = (i >> 2) & 1, d = i & 1;
    if (((binary >> (p << 1 | d)) & 1) != 0) rop3 |= 1u << i;
  }
  *rop4 = rop3 | rop3 << 8;
  return true;
}

bool paint_region(SURFOBJ* so, const std::vector<RECTL>& bands, BRUSHOBJ* brush, POINTL* origin,
                  ROP4 rop4) {
  // An empty region is a success with nothing drawn, as when a path lies wholly outside the clip.
  if (bands.empty()) return true;
  // Held until the return, so the blt below runs inside it.
  FallbackDepth depth;
  if (!depth.ok()) return false;
  std::unique_ptr<EngClip> clip = EngClip::create(bands);
  if (!clip) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  RECTL bounds = clip->rclBounds;
  // A device that hooks DrvBitBlt gets the whole region in one call, as its
  // clip; otherwise the engine paints it through DrvCopyBits.
  PFN_DrvBitBlt bitblt = &EngBitBlt;
  // Filled only when the device's hook is taken, and declared out here so that it lasts through
  // the call.
  std::optional<HookCall> mark;
  if (is_device_surface(so)) {
    if (auto hook = hooked<PFN_DrvBitBlt>(so, HOOK_BITBLT, INDEX_DrvBitBlt)) {
      bitblt = hook;
      mark.emplace(INDEX_DrvBitBlt);
    }
  }
  // Source, mask and colour translation are null, which suits the ROP4s of rop4_of_mix because
  // they never depend on the source.
  return bitblt(so, nullptr, nullptr, clip.get(), nullptr, &bounds, nullptr, nullptr, brush, origin,
                rop4) != FALSE;
}

}  // namespace platform::gdi

using platform::gdi::rop4_of_mix;

extern "C" BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                            POINTL* brush_origin, MIX mix, FLONG options) {
  try {
    ROP4 rop4;
    // The tests run left to right, so rop4 is set whenever this condition lets the call go on.
    if (surface == nullptr || path == nullptr || !rop4_of_mix(mix, &rop4)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return platform::gdi::fill(surface, path, clip, brush, brush_origin, rop4, options) ? TRUE
                                                                                        : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                              BRUSHOBJ* brush, POINTL* brush_origin, LINEATTRS* line, MIX mix) {
  try {
    ROP4 rop4;
    if (surface == nullptr || path == nullptr || line == nullptr || !rop4_of_mix(mix, &rop4)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return platform::gdi::stroke(surface, path, clip, xform, brush, brush_origin, line, rop4)
               ? TRUE
               : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                     XFORMOBJ* xform, BRUSHOBJ* stroke_brush, LINEATTRS* line,
                                     BRUSHOBJ* fill_brush, POINTL* brush_origin, MIX mix,
                                     FLONG options) {
  try {
    ROP4 rop4;
    if (surface == nullptr || path == nullptr || line == nullptr || !rop4_of_mix(mix, &rop4)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The fill goes first so that the outline lies over it; if the stroke then fails, the fill
    // stays painted.
    if (!platform::gdi::fill(surface, path, clip, fill_brush, brush_origin, rop4, options)) {
      return FALSE;
    }
    return platform::gdi::stroke(surface, path, clip, xform, stroke_brush, brush_origin, line, rop4)
               ? TRUE
               : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brush_origin,
                         MIX mix) {
  try {
    ROP4 rop4;
    std::vector<RECTL> area;
    // The null test must come first, since clip_bands is given the surface's size.
    if (surface == nullptr || !rop4_of_mix(mix, &rop4) ||
        !platform::gdi::clip_bands(clip, surface->sizlBitmap, &area)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    return platform::gdi::paint_region(surface, area, brush, brush_origin, rop4) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

extern "C" BOOL EngLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1,
                          LONG x2, LONG y2, RECTL*, MIX mix) {
  try {
    using namespace platform::gdi;
    ROP4 rop4;
    std::vector<RECTL> area, line;
    if (surface == nullptr || !rop4_of_mix(mix, &rop4) ||
        !clip_bands(clip, surface->sizlBitmap, &area)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    Figures figure;
    // The end points become one two-point figure; a double holds every LONG exactly.
    figure.begin_figure(PointD{double(x1), double(y1)});
    figure.add(PointD{double(x2), double(y2)});
    figure.end_figure(false);
    if (!cosmetic_region(figure, nullptr, StyleSteps{}, bounds_of(area), &line)) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    // The line was made against the area's bounds only, so it is cut here to the clip's actual
    // rectangles.
    return paint_region(surface, intersect_bands(line, area), brush, nullptr, rop4) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
