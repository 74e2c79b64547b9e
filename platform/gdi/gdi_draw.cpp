// Raster operations, fills, polygons and ellipses on device contexts. Pixels
// are drawn by the engine on the context's bitmap: blits through EngBitBlt
// (whole rows through the ROP3's row function), shapes as paths filled with
// the selected brush and stroked with the selected pen under the context's
// binary raster operation. A printer context records the call instead.
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_rop.h"
#include "platform/gdi/gdi_api.h"
#include "platform/gdi/gdi_objects.h"

using platform::gdi::AppBitmap;
using platform::gdi::AppBrush;
using platform::gdi::AppDc;
using platform::gdi::AppPen;
using platform::gdi::find_dc;
using platform::gdi::GdiKind;
using platform::gdi::GdiLock;

namespace {

// The raster operations offered, by their full codes; the ROP3 is the
// third byte. Anything else is refused rather than guessed at.
bool rop3_of(DWORD rop, bool allow_source, BYTE* rop3) {
  // Sorts the codes by whether they read a source. SRCCOPY, 0x00CC0020, passes for BitBlt and
  // gives rop >> 16 = 0xCC; for PatBlt, allow_source is false and the break leads to the error
  // exit, with *rop3 left as it was.
  switch (rop) {
    case SRCCOPY:
    case SRCAND:
    case SRCPAINT:
    case SRCINVERT:
      if (!allow_source) break;
      [[fallthrough]];
    case DSTINVERT:
    case PATCOPY:
    case PATINVERT:
    case BLACKNESS:
    case WHITENESS:
      *rop3 = BYTE(rop >> 16);
      return true;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Moves a logical rectangle by the viewport origin in 64 bits, then clamps each edge so that it
// fits a LONG. The right edge is taken from the unclamped left one: x = -0x50000000 with width
// 0x50000010 gives left -0x40000000 but still right 0x10, so the visible part stays in place.
RECTL device_rect(const AppDc& dc, LONG x, LONG y, LONG width, LONG height) {
  const std::int64_t left = std::int64_t(x) + dc.state.origin.x;
  const std::int64_t top = std::int64_t(y) + dc.state.origin.y;
  auto clamp = [](std::int64_t v) {
    return LONG(v < -0x40000000 ? -0x40000000 : v > 0x40000000 ? 0x40000000 : v);
  };
  return RECTL{clamp(left), clamp(top), clamp(left + width), clamp(top + height)};
}

// Borrows the brush from the context's state, which keeps ownership; the pointer holds only while
// the brush stays selected, so callers use it under the lock. The cast is unchecked and relies on
// the state holding an AppBrush there.
const AppBrush* selected_brush(const AppDc& dc) {
  return static_cast<const AppBrush*>(dc.state.brush.get());
}

// Fills and strokes one path on a context's bitmap: the fill with the
// selected brush (none for a null brush), the outline with the selected pen.
bool paint_path(AppDc& dc, platform::gdi::EngPath& path, bool fill) {
  AppBitmap* target = dc.target();
  if (target == nullptr) return false;
  // A MIX carries the foreground operation in its low byte and the background one in the next.
  // Both get the same ROP2 here, so R2_COPYPEN (13) becomes 0x0D0D.
  const MIX mix = MIX(dc.state.rop2) | MIX(dc.state.rop2) << 8;
  POINTL origin{0, 0};
  const AppBrush* brush = selected_brush(dc);
  // The fill comes before the stroke so that the outline ends up on top of it. If the fill fails,
  // the outline is not tried.
  if (fill && brush != nullptr && brush->style != BS_NULL) {
    std::unique_ptr<platform::gdi::EngBrush> b =
        brush->style == BS_PATTERN && brush->pattern
            ? platform::gdi::EngBrush::create_colour_pattern(
                  reinterpret_cast<HSURF>(brush->pattern->engine), nullptr, nullptr)
            : platform::gdi::EngBrush::create_solid(platform::gdi::pixel_of(brush->colour));
    if (!b) return false;
    // The fill mode matters where edges cross: the middle of a five-pointed star drawn in one
    // stroke is filled under WINDING and left empty under the alternate rule.
    if (!EngFillPath(target->so, &path, nullptr, b.get(), &origin, mix,
                     dc.state.fill_mode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE))
      return false;
  }
  const AppPen* pen = static_cast<const AppPen*>(dc.state.pen.get());
  // A null pen is a success, since the fill may be all that was wanted.
  if (pen == nullptr || pen->style == PS_NULL) return true;
  std::unique_ptr<platform::gdi::EngBrush> b =
      platform::gdi::EngBrush::create_solid(platform::gdi::pixel_of(pen->colour));
  if (!b) return false;
  LINEATTRS la = platform::gdi::pen_line_attributes(pen->width);
  // Rewinds the path, which the fill may have walked to its end, so that the stroke starts from
  // the first segment.
  path.enum_start();
  return EngStrokePath(target->so, &path, nullptr, nullptr, b.get(), &origin, &la, mix) != FALSE;
}

// Converts pixels to the engine's 28.4 fixed point, 16 units to a pixel, rounding to the nearest
// unit: 14.5 becomes 232.
POINTFIX fix(double x, double y) {
  return POINTFIX{LONG(std::lround(x * 16)), LONG(std::lround(y * 16))};
}

}  // namespace

BOOL BitBlt(HDC dc_handle, int x, int y, int width, int height, HDC source_handle, int sx, int sy,
            DWORD rop) {
  try {
    // Taken before the first handle lookup and held until the pixels are drawn, so other calls
    // that take this mutex can't change the contexts or bitmaps in between.
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    BYTE rop3 = 0;
    if (!dc || !rop3_of(rop, true, &rop3)) return FALSE;
    std::shared_ptr<AppDc> source;
    // The source handle is looked up only if the operation reads it, so PATCOPY or BLACKNESS works
    // with a null source.
    if (platform::gdi::rop3_uses_source(rop3)) {
      source = find_dc(source_handle);
      if (!source || source->target() == nullptr) return FALSE;
    }
    // The recorded arguments are the caller's logical ones, without the origin. As this comes
    // before the size test, an empty blit is recorded too.
    if (dc->printer) {
      dc->printer->add("BitBlt", {x, y, width, height, sx, sy, LONG(rop)});
      return TRUE;
    }
    if (width <= 0 || height <= 0) return TRUE;
    POINTL from{0, 0};
    // The source point moves by the source context's own origin, independent of the target's.
    if (source) {
      from = POINTL{LONG(std::int64_t(sx) + source->state.origin.x),
                    LONG(std::int64_t(sy) + source->state.origin.y)};
    }
    return platform::gdi::blit(dc->target(), device_rect(*dc, x, y, width, height),
                               source ? source->target() : nullptr, from, selected_brush(*dc),
                               POINTL{0, 0}, rop3)
               ? TRUE
               : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// Follows the same steps as BitBlt, but with no source: rop3_of refuses the operations that need
// one, so blit can be given null.
BOOL PatBlt(HDC dc_handle, int x, int y, int width, int height, DWORD rop) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    BYTE rop3 = 0;
    if (!dc || !rop3_of(rop, false, &rop3)) return FALSE;
    if (dc->printer) {
      dc->printer->add("PatBlt", {x, y, width, height, LONG(rop)});
      return TRUE;
    }
    if (width <= 0 || height <= 0) return TRUE;
    return platform::gdi::blit(dc->target(), device_rect(*dc, x, y, width, height), nullptr,
                               POINTL{0, 0}, selected_brush(*dc), POINTL{0, 0}, rop3)
               ? TRUE
               : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

int FillRect(HDC dc_handle, const RECT* rect, HBRUSH brush_handle) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    if (!dc || rect == nullptr) return 0;
    // A system colour index + 1 in place of a brush names that colour's brush.
    const ULONG_PTR value = reinterpret_cast<ULONG_PTR>(brush_handle);
    // The + 1 keeps colour index 0 apart from a null handle. COLOR_BTNFACE is 15, so a caller
    // passes 16 and gets GetSysColorBrush(15).
    if (value >= 1 && value <= ULONG_PTR(COLOR_MAX) + 1)
      brush_handle = GetSysColorBrush(int(value - 1));
    std::shared_ptr<AppBrush> brush =
        platform::gdi::find_as<AppBrush>(brush_handle, GdiKind::kBrush);
    if (!brush) return 0;
    if (dc->printer) {
      dc->printer->add("FillRect",
                       {rect->left, rect->top, rect->right, rect->bottom, LONG(brush->colour)});
      return 1;
    }
    // An empty or inverted rectangle counts as done. The brush has been checked by now, so a bad
    // handle fails even when there is nothing to fill.
    if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
    // 0xF0 is the ROP3 of PATCOPY: the result is the brush alone. The brush is passed directly, so
    // the context's selected brush is neither used nor changed.
    return platform::gdi::blit(dc->target(),
                               device_rect(*dc, rect->left, rect->top, rect->right - rect->left,
                                           rect->bottom - rect->top),
                               nullptr, POINTL{0, 0}, brush.get(), POINTL{0, 0}, 0xF0)
               ? 1
               : 0;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

BOOL Polygon(HDC dc_handle, const POINT* points, int count) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    if (!dc) return FALSE;
    // Guards both branches below: polygon_path reads points[0] unchecked. Counts from 2 to 1048576
    // pass.
    if (points == nullptr || count < 2 || count > 1 << 20) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (dc->printer) {
      // A printer gets the call twice: as a flat list x0, y0, x1, y1 and so on for add, and as a
      // shape with its points for keep, whose answer decides the result.
      std::vector<LONG> args;
      for (int i = 0; i < count; ++i) {
        args.push_back(points[i].x);
        args.push_back(points[i].y);
      }
      dc->printer->add("Polygon", std::move(args));
      platform::gdi::PageCall call;
      call.kind = platform::gdi::PageCall::Kind::kShape;
      call.points.assign(points, points + count);
      return dc->printer->keep(*dc, std::move(call)) ? TRUE : FALSE;
    }
    platform::gdi::EngPath path;
    if (!platform::gdi::polygon_path(points, count, dc->state.origin, &path)) return FALSE;
    return paint_path(*dc, path, true) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

BOOL Ellipse(HDC dc_handle, int left, int top, int right, int bottom) {
  try {
    GdiLock lock(platform::gdi::gdi_mutex());
    std::shared_ptr<AppDc> dc = find_dc(dc_handle);
    if (!dc) return FALSE;
    if (dc->printer) {
      dc->printer->add("Ellipse", {left, top, right, bottom});
      platform::gdi::PageCall call;
      call.kind = platform::gdi::PageCall::Kind::kShape;
      call.ellipse = true;
      // An ellipse travels as two points, the corners of its box; the ellipse flag tells them
      // apart from a two-point polygon.
      call.points = {POINTL{left, top}, POINTL{right, bottom}};
      return dc->printer->keep(*dc, std::move(call)) ? TRUE : FALSE;
    }
    platform::gdi::EngPath path;
    bool drawn = false;
    if (!platform::gdi::ellipse_path(RECTL{left, top, right, bottom}, dc->state.origin, &path,
                                     &drawn))
      return FALSE;
    // A box too small to hold an ellipse is a success with nothing to paint, unlike a path that
    // could not be built.
    if (!drawn) return TRUE;
    return paint_path(*dc, path, true) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// The right and bottom edges are exclusive, while Polygon's outline runs through its points, hence
// the - 1: Rectangle(2, 2, 10, 10) has corners at 2 and 9. A printer records it as a Polygon.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  const POINT corners[4] = {
      {left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
  return Polygon(dc, corners, 4);
}

namespace {

// The pixel of a context's bitmap at a logical point; null outside it.
std::uint32_t* pixel_at(HDC dc_handle, int x, int y) {
  // Takes no lock itself, and its hold on the context ends at the return. Callers must lock first
  // and keep the lock while they use the pointer.
  std::shared_ptr<AppDc> dc = find_dc(dc_handle);
  AppBitmap* target = dc ? dc->target() : nullptr;
  if (target == nullptr) return nullptr;
  const std::int64_t dx = std::int64_t(x) + dc->state.origin.x;
  const std::int64_t dy = std::int64_t(y) + dc->state.origin.y;
  if (dx < 0 || dy < 0 || dx >= target->width || dy >= target->height) return nullptr;
  return target->row(LONG(dy)) + dx;
}

}  // namespace

COLORREF GetPixel(HDC dc, int x, int y) {
  GdiLock lock(platform::gdi::gdi_mutex());
  const std::uint32_t* p = pixel_at(dc, x, y);
  return p == nullptr ? CLR_INVALID : platform::gdi::colour_of(*p & 0xFFFFFF);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
  GdiLock lock(platform::gdi::gdi_mutex());
  std::uint32_t* p = pixel_at(dc, x, y);
  if (p == nullptr) return CLR_INVALID;
  *p = platform::gdi::pixel_of(colour & 0xFFFFFF);
  // Answers the colour without its top byte, as it was stored: 0x02FF0000 comes back as 0xFF0000.
  return colour & 0xFFFFFF;
}

namespace platform::gdi {

// A width above 1 gives a geometric line with round joins and caps, its width in the float member.
// Any other width, 0 and negatives included, gives a cosmetic line of 1 in the integer member. The
// two members share storage, so fl must match the one that is set.
LINEATTRS pen_line_attributes(LONG width) {
  LINEATTRS la{};
  if (width > 1) {
    la.fl = LA_GEOMETRIC;
    la.iJoin = JOIN_ROUND;
    la.iEndCap = ENDCAP_ROUND;
    la.elWidth.e = FLOATL(width);
  } else {
    la.elWidth.l = 1;
  }
  return la;
}

// Needs at least one point. The origin is added in double, so large coordinates don't overflow
// before fix. With origin (10, 0) the point (2, 2) becomes (192, 32); close_figure supplies the
// edge back to it.
bool polygon_path(const POINT* points, int count, POINT o, EngPath* path) {
  std::vector<POINTFIX> rest;
  for (int i = 1; i < count; ++i)
    rest.push_back(fix(double(points[i].x) + o.x, double(points[i].y) + o.y));
  return path->move_to(fix(double(points[0].x) + o.x, double(points[0].y) + o.y)) &&
         path->lines_to(rest.data(), ULONG(rest.size())) && path->close_figure();
}

bool ellipse_path(RECTL box, POINT o, EngPath* path, bool* drawn) {
  *drawn = false;
  LONG left = box.left, top = box.top, right = box.right, bottom = box.bottom;
  // Corners may come in either order; swapping makes the sizes below non-negative.
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  if (right - left < 2 || bottom - top < 2) return true;
  // The ellipse through the centres of the bounding pixels: four cubic
  // arcs, each a quarter.
  const double cx = (double(left) + right - 1) / 2 + o.x, cy = (double(top) + bottom - 1) / 2 + o.y;
  // The - 1 makes the curve end on the last pixel inside the box: for 10 to 20 the centre is 14.5
  // and the radius 4.5, so it runs from 10 to 19.
  const double rx = (double(right) - left - 1) / 2, ry = (double(bottom) - top - 1) / 2;
  // The usual control distance for a quarter circle as a cubic, 4/3 * (sqrt(2) - 1); a radius of
  // 4.5 puts the control points about 2.49 from the axis.
  constexpr double k = 0.5522847498;
  // Each three points are two controls and an end. From the rightmost point the arcs go to the
  // bottom (y grows downwards), the left, the top and back to the start.
  const POINTFIX arcs[12] = {
      fix(cx + rx, cy + k * ry), fix(cx + k * rx, cy + ry), fix(cx, cy + ry),
      fix(cx - k * rx, cy + ry), fix(cx - rx, cy + k * ry), fix(cx - rx, cy),
      fix(cx - rx, cy - k * ry), fix(cx - k * rx, cy - ry), fix(cx, cy - ry),
      fix(cx + k * rx, cy - ry), fix(cx + rx, cy - k * ry), fix(cx + rx, cy)};
  if (!path->move_to(fix(cx + rx, cy)) || !path->beziers_to(arcs, 12) || !path->close_figure())
    return false;
  *drawn = true;
  return true;
}

}  // namespace platform::gdi
