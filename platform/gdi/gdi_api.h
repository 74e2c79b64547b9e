// The application-side GDI the user-interface library and the preview call:
// device contexts of windows (GetDC, BeginPaint over the window's invalid
// region), of memory bitmaps (CreateCompatibleDC), of the screen and of a
// recording printer (printer_dc.h); objects (bitmaps of 32 bits a pixel,
// solid, pattern and null brushes, pens, fonts, palettes) selected into them;
// raster operations, fills, polygons and ellipses; device-independent
// bitmaps; icons and resource images; fonts and text through FreeType.
//
// The device is true-colour: 96 dpi, 32 bits a pixel, no palette; realising
// a palette answers its entry count. Coordinates are MM_TEXT with a viewport
// origin. Every call answers its failure value for a handle that is not live
// or of the wrong kind (ERROR_INVALID_HANDLE); DeleteObject refuses an object
// still selected into a device context.
#pragma once

#include <string>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_records.h"
#include "platform/gdi/printer_dc.h"
#include "platform/ui/control_messages.h"  // IMAGE_BITMAP, IMAGE_ICON

// Device contexts.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);
int GetDeviceCaps(HDC dc, int index);
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index);
HWND WindowFromDC(HDC dc);

// Objects.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
int GetObjectW(HGDIOBJ object, int size, LPVOID out);
DWORD GetObjectType(HGDIOBJ object);
HGDIOBJ GetStockObject(int index);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bits_per_pixel, const void* bits);
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush);
HPEN CreatePen(int style, int width, COLORREF colour);
HPALETTE CreatePalette(const LOGPALETTE* palette);
HPALETTE SelectPalette(HDC dc, HPALETTE palette, BOOL force_background);
UINT RealizePalette(HDC dc);

// State.
COLORREF SetTextColor(HDC dc, COLORREF colour);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);
int SetROP2(HDC dc, int rop2);
int GetROP2(HDC dc);
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
int SelectClipRgn(HDC dc, HRGN region);

// Drawing.
BOOL BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);

// Device-independent bitmaps.
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits,
              const BITMAPINFO* info, UINT usage);
int StretchDIBits(HDC dc, int x, int y, int width, int height, int sx, int sy, int source_width,
                  int source_height, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// Icons and resource images.
HICON CreateIconIndirect(const ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT step,
                HBRUSH flicker_brush, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);

// Fonts and text.
HFONT CreateFontIndirectW(const LOGFONTW* font);
BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, SIZE* size);
int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count);

namespace platform {

// The configured faces: the names applications ask for ("Arial", "Times New
// Roman", "Courier New", and the DejaVu names) and the font files they are
// drawn with (fonts-dejavu-core). Faces not in the list are drawn with
// "Arial"'s file. Installs them as the families EnumFontFamiliesW reports.
void install_configured_fonts();

// The pixels of a bitmap as a binary PPM file (P6); false when the bitmap is
// not live or the file cannot be written. A context's selected bitmap or
// surface is written by write_dc_ppm.
bool write_bitmap_ppm(HBITMAP bitmap, const std::string& path);
bool write_dc_ppm(HDC dc, const std::string& path);

// A device bitmap from the bytes of a BMP file (with its 14-byte file header)
// or of a packed DIB (header, colour table, bits), checked against the byte
// count before any pixel is read; null for a short or inconsistent image.
HBITMAP create_bitmap_from_bmp_file(const BYTE* bytes, std::size_t size);
HBITMAP create_bitmap_from_packed_dib(const BYTE* bytes, std::size_t size);
// An icon from the bytes of an ICO file: the entry nearest to width x height
// (0: the first); null for a short or inconsistent file.
HICON create_icon_from_ico(const BYTE* bytes, std::size_t size, int width, int height);

}  // namespace platform
