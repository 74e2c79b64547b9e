// The DDI entry points of the graphics library, as GDI reaches them through
// the hook table and the library's exports: each passes its arguments
// unchanged to its back end and answers the back end's result. No exception
// leaves an entry point: one that reaches it is caught there, and the entry
// answers its DDI failure value (FALSE, null, 0xFFFFFFFF for an escape or a
// font-data query) after SetLastError (ERROR_NOT_ENOUGH_MEMORY when memory
// ran out, else ERROR_INVALID_PARAMETER).
//
// The names are the DDI's own, kept in a namespace so that the library's
// extern "C" exports of the same names forward to them.
#pragma once

#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

namespace ddi {

BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) noexcept;
void DrvDisableDriver() noexcept;
BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) noexcept;
DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                     HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                     DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName,
                     HANDLE printer) noexcept;
void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) noexcept;
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) noexcept;
void DrvDisablePDEV(DHPDEV dhpdev) noexcept;
HSURF DrvEnableSurface(DHPDEV dhpdev) noexcept;
void DrvDisableSurface(DHPDEV dhpdev) noexcept;
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) noexcept;
BOOL DrvStartPage(SURFOBJ* pso) noexcept;
BOOL DrvSendPage(SURFOBJ* pso) noexcept;
BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags) noexcept;
BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) noexcept;
BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) noexcept;
ULONG DrvEscape(SURFOBJ* pso, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut,
                PVOID out) noexcept;
BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4) noexcept;
BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* targetRect, POINTL* sourcePoint) noexcept;
BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                   RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode) noexcept;
BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                      RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                      BRUSHOBJ* brush, ROP4 rop4) noexcept;
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
                MIX mix) noexcept;
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix) noexcept;
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options) noexcept;
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                          MIX mix, FLONG options) noexcept;
BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch) noexcept;
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font) noexcept;
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) noexcept;
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode,
                       ULONG_PTR* id) noexcept;
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                      PVOID buffer, ULONG size) noexcept;
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                           PVOID widths, ULONG count) noexcept;

// Process attach and detach of the library, for its load (with the path of
// its file) and unload.
void ProcessAttach(const WCHAR* modulePath) noexcept;
void ProcessDetach() noexcept;

}  // namespace ddi
