// The objects behind the application-side GDI handles: bitmaps (each an
// engine bitmap of 32 bits a pixel, rows top-down, pixels 0x00RRGGBB, locked
// for its life so that the engine's blits and paths draw on it), brushes,
// pens, fonts, palettes, icons and device contexts. One table maps handles to
// objects under one lock; a handle of the wrong kind or of a deleted object
// is refused with ERROR_INVALID_HANDLE. An object counts the device-context
// states (current and saved) that hold it selected and cannot be deleted
// while any does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/gdi_records.h"
#include "platform/gdi/printer_dc.h"

namespace platform::gdi {

enum class GdiKind { kBitmap, kBrush, kPen, kFont, kPalette, kIcon, kDc };

struct GdiObject {
  explicit GdiObject(GdiKind k) : kind(k) {}
  virtual ~GdiObject() = default;
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  const GdiKind kind;
  void* handle = nullptr;
  int selected = 0;  // device-context states holding it
  bool stock = false;
};

// Largest side of an application bitmap, and its largest pixel count.
inline constexpr LONG kMaxBitmapSide = 1 << 15;
inline constexpr std::uint64_t kMaxBitmapPixels = std::uint64_t{1} << 26;

struct AppBitmap : GdiObject {
  AppBitmap() : GdiObject(GdiKind::kBitmap) {}
  ~AppBitmap() override;
  // A white bitmap; null for a size outside 1 .. kMaxBitmapSide, too many
  // pixels, or no memory. `bits_per_pixel` is what GetObjectW reports (1 for
  // monochrome bitmaps, whose pixels stay black or white).
  static std::shared_ptr<AppBitmap> create(LONG width, LONG height, WORD bits_per_pixel = 32);

  std::uint32_t* row(LONG y) const {
    return reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(so->pvScan0) +
                                            std::ptrdiff_t(y) * so->lDelta);
  }
  std::uint32_t pixel(LONG x, LONG y) const { return row(y)[x]; }

  HBITMAP engine = nullptr;
  SURFOBJ* so = nullptr;
  LONG width = 0;
  LONG height = 0;
  WORD bits_per_pixel = 32;
};

struct AppBrush : GdiObject {
  AppBrush() : GdiObject(GdiKind::kBrush) {}
  UINT style = BS_SOLID;
  COLORREF colour = 0;
  std::shared_ptr<AppBitmap> pattern;  // a copy of the pattern bitmap
};

struct AppPen : GdiObject {
  AppPen() : GdiObject(GdiKind::kPen) {}
  UINT style = PS_SOLID;
  LONG width = 1;
  COLORREF colour = 0;
};

struct AppFont : GdiObject {
  AppFont() : GdiObject(GdiKind::kFont) {}
  LOGFONTW lf{};
};

struct AppPalette : GdiObject {
  AppPalette() : GdiObject(GdiKind::kPalette) {}
  std::vector<PALETTEENTRY> entries;
};

struct AppIcon : GdiObject {
  AppIcon() : GdiObject(GdiKind::kIcon) {}
  std::shared_ptr<AppBitmap> colour;  // black where the mask is white
  std::shared_ptr<AppBitmap> mask;    // white: the target shows through
  bool is_icon = true;
  DWORD hotspot_x = 0, hotspot_y = 0;
  bool shared = false;
};

enum class DcKind { kMemory, kWindow, kScreen, kPrinter };

struct DcState {
  std::shared_ptr<GdiObject> bitmap, brush, pen, font, palette;
  COLORREF text_colour = 0x000000;
  COLORREF bk_colour = 0xFFFFFF;
  int bk_mode = OPAQUE;
  UINT align = TA_LEFT | TA_TOP;
  int rop2 = 13;  // R2_COPYPEN
  int map_mode = MM_TEXT;
  int fill_mode = ALTERNATE;
  POINT origin{0, 0};  // viewport origin: device = logical + origin
};

struct AppDc : GdiObject {
  AppDc() : GdiObject(GdiKind::kDc) {}
  ~AppDc() override;
  DcKind dc_kind = DcKind::kMemory;
  HWND window = nullptr;
  std::shared_ptr<AppBitmap> surface;  // of a window or the screen
  DcState state;
  std::vector<DcState> saved;
  int dpi = 96;
  std::shared_ptr<PrinterRecord> printer;
  // The pixels drawn on: the selected bitmap of a memory context, the
  // window's surface, none for a printer.
  AppBitmap* target() const;
};

// The lock every application-side call holds while it reads or changes
// objects (recursive: painting code may call back into GDI).
std::recursive_mutex& gdi_mutex();
using GdiLock = std::lock_guard<std::recursive_mutex>;

// Enters an object into the table and gives it a handle; null without memory.
void* add_object(std::shared_ptr<GdiObject> object);
// The live object of a handle with that kind, or null (ERROR_INVALID_HANDLE).
std::shared_ptr<GdiObject> find_object(const void* handle);
template <typename T>
std::shared_ptr<T> find_as(const void* handle, GdiKind kind) {
  std::shared_ptr<GdiObject> o = find_object(handle);
  if (!o || o->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(o);
}
inline std::shared_ptr<AppDc> find_dc(HDC dc) { return find_as<AppDc>(dc, GdiKind::kDc); }
// Takes an object out of the table (the caller checked it may go).
void remove_object(const void* handle);
// The number of live objects (stock objects included); tests compare it
// before and after an operation to find objects it leaked.
std::size_t live_object_count();

// The stock object of an index, made on first use; kStockBitmap is the
// 1 x 1 monochrome bitmap a new memory context holds.
inline constexpr int kStockBitmap = 100;
std::shared_ptr<GdiObject> stock_object(int index);

// Counts the selections a state holds, on taking it and on letting it go.
void hold_state(const DcState& state);
void drop_state(const DcState& state);

// Pixel value of a colour reference and back (0x00BBGGRR <-> 0x00RRGGBB).
constexpr std::uint32_t pixel_of(COLORREF c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
constexpr COLORREF colour_of(std::uint32_t p) { return pixel_of(p); }

// The window surface of a window (or the screen's for null), sized to its
// client area; null when the window is gone.
std::shared_ptr<AppBitmap> window_surface(HWND window);

// A new context of a kind with the default objects selected; null without
// memory.
HDC make_dc(DcKind kind, HWND window, std::shared_ptr<AppBitmap> surface, int dpi);

// The outlines Polygon and Ellipse draw, in 28.4 device pixels with the
// viewport origin `origin` added; false without memory. An ellipse whose box
// is too small to draw leaves `out` empty and `drawn` false.
class EngPath;
bool polygon_path(const POINT* points, int count, POINT origin, EngPath* out);
bool ellipse_path(RECTL box, POINT origin, EngPath* out, bool* drawn);
// The line of a pen `width` pixels wide: geometric with round joins and
// ends when wider than a pixel, else a cosmetic line.
LINEATTRS pen_line_attributes(LONG width);

class EngFont;
// A line of text in a logical font as TextOutW places it: each glyph at its
// device point, and the line's cell (ascender to descender, before a turn).
struct PlacedText {
  EngFont* font = nullptr;  // the application side's; lives with the process
  std::vector<HGLYPH> glyphs;
  std::u16string chars;  // a blank a glyph: the characters are only carried
  std::vector<POINTL> places;
  RECTL cell{0, 0, 0, 0};
  bool turned = false;  // a font turned by its escapement
};
// Places `text` in `font` with its reference point at device (x, y) under
// the alignment `align` (TA_ flags); no glyphs for a point too far off to
// draw. False when the font's file cannot be read.
bool place_text(const LOGFONTW& font, std::int64_t x, std::int64_t y, UINT align,
                const std::u16string& text, PlacedText* out);

// Draws a ROP3 on the target of `dc` from an optional source bitmap, with
// an optional brush, over a device rectangle (clipped to both bitmaps).
bool blit(AppBitmap* target, const RECTL& rect, AppBitmap* source, POINTL source_point,
          const AppBrush* brush, POINTL brush_origin, BYTE rop3);

}  // namespace platform::gdi
