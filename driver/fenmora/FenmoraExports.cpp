// The exports of the graphics library: the 28 DDI functions GDI finds by
// name, each forwarding its arguments unchanged to the library's entry point
// of the same name. The entry points catch at this boundary: no exception
// leaves the library, a caught one is answered with the call's DDI failure
// value. The library's load and unload run the process attach and detach.
#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "driver/render/DdiEntry.h"
#include "platform/text/wide_string.h"

// Gives each DDI function a visible C name without C++ mangling and passes the call to its
// namesake in namespace ddi, where the work is done. The wrappers check nothing and keep no state,
// so results and error codes reach the caller as ddi left them. Two loader hooks frame these
// calls: on load the library works out its own absolute path and hands it to ddi::ProcessAttach,
// and on unload it calls ddi::ProcessDetach.
#define FENMORA_EXPORT extern "C" __attribute__((visibility("default")))

// The ddi:: prefix is essential in each wrapper: an unqualified call would find the export itself
// and recurse without end.
FENMORA_EXPORT BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) {
  return ddi::DrvEnableDriver(engineVersion, size, data);
}

FENMORA_EXPORT void DrvDisableDriver() { ddi::DrvDisableDriver(); }

// The needed size is filled in on a short buffer too: a user-mode query with 3 bytes fails but
// reports 4.
FENMORA_EXPORT BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) {
  return ddi::DrvQueryDriverInfo(mode, buffer, size, needed);
}

// The handle returned is the driver's own and comes back as dhpdev in later calls; null means
// failure, as when no devmode is given.
FENMORA_EXPORT DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                                    HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo,
                                    ULONG devInfoSize, DEVINFO* devInfo, HDEV engineDevice,
                                    LPWSTR deviceName, HANDLE printer) {
  return ddi::DrvEnablePDEV(devmode, logicalAddress, patternCount, patternSurfaces, gdiInfoSize,
                            gdiInfo, devInfoSize, devInfo, engineDevice, deviceName, printer);
}

// Returns nothing, so a null or foreign PDEV is passed over without a sign to the caller.
FENMORA_EXPORT void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) {
  ddi::DrvCompletePDEV(dhpdev, engineDevice);
}

// Null or foreign handles are answered with FALSE and ERROR_INVALID_PARAMETER.
FENMORA_EXPORT BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  return ddi::DrvResetPDEV(oldPdev, newPdev);
}

FENMORA_EXPORT void DrvDisablePDEV(DHPDEV dhpdev) { ddi::DrvDisablePDEV(dhpdev); }

// Failure is a null surface, with the reason in the last error.
FENMORA_EXPORT HSURF DrvEnableSurface(DHPDEV dhpdev) { return ddi::DrvEnableSurface(dhpdev); }

FENMORA_EXPORT void DrvDisableSurface(DHPDEV dhpdev) { ddi::DrvDisableSurface(dhpdev); }

// From here on, the job and drawing calls receive a surface, not a PDEV; the PDEV is the surface's
// dhpdev field.
FENMORA_EXPORT BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) {
  return ddi::DrvStartDoc(pso, documentName, jobId);
}

FENMORA_EXPORT BOOL DrvStartPage(SURFOBJ* pso) { return ddi::DrvStartPage(pso); }

FENMORA_EXPORT BOOL DrvSendPage(SURFOBJ* pso) { return ddi::DrvSendPage(pso); }

FENMORA_EXPORT BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags) { return ddi::DrvEndDoc(pso, flags); }

FENMORA_EXPORT ULONG DrvEscape(SURFOBJ* pso, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut,
                               PVOID out) {
  return ddi::DrvEscape(pso, escape, cjIn, in, cjOut, out);
}

FENMORA_EXPORT BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                              XLATEOBJ* xlate, RECTL* targetRect, POINTL* sourcePoint,
                              POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  return ddi::DrvBitBlt(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint,
                        brush, brushOrigin, rop4);
}

// Differs from the other drawing calls on a surface without this driver's PDEV: it answers TRUE
// with nothing done, where DrvBitBlt answers FALSE.
FENMORA_EXPORT BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                RECTL* targetRect, POINTL* sourcePoint) {
  return ddi::DrvCopyBits(target, source, clip, xlate, targetRect, sourcePoint);
}

FENMORA_EXPORT BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                  POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                                  POINTL* maskPoint, ULONG mode) {
  return ddi::DrvStretchBlt(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                            targetRect, sourceRect, maskPoint, mode);
}

// Takes the arguments of DrvStretchBlt in the same order, with the brush and rop4 added at the
// end.
FENMORA_EXPORT BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                     CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                     POINTL* halftoneOrigin, RECTL* targetRect, RECTL* sourceRect,
                                     POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop4) {
  return ddi::DrvStretchBltROP(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                               targetRect, sourceRect, maskPoint, mode, brush, rop4);
}

// The two rectangles and the two brushes are neighbours of the same type, so swapping either pair
// would still compile.
FENMORA_EXPORT BOOL DrvTextOut(SURFOBJ* pso, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip,
                               RECTL* extra, RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush,
                               POINTL* brushOrigin, MIX mix) {
  return ddi::DrvTextOut(pso, text, font, clip, extra, opaque, fore, opaqueBrush, brushOrigin,
                         mix);
}

FENMORA_EXPORT BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                                  BRUSHOBJ* brush, POINTL* brushOrigin, LINEATTRS* line, MIX mix) {
  return ddi::DrvStrokePath(pso, path, clip, xform, brush, brushOrigin, line, mix);
}

FENMORA_EXPORT BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                POINTL* brushOrigin, MIX mix, FLONG options) {
  return ddi::DrvFillPath(pso, path, clip, brush, brushOrigin, mix, options);
}

// The line attributes stand between the stroke and fill brushes. Both brushes have one type, so
// only their position tells them apart.
FENMORA_EXPORT BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip,
                                         XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* line,
                                         BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix,
                                         FLONG options) {
  return ddi::DrvStrokeAndFillPath(pso, path, clip, xform, stroke, line, fill, brushOrigin, mix,
                                   options);
}

// The surface drawn on is the second argument here, after the brush.
FENMORA_EXPORT BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                    SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
  return ddi::DrvRealizeBrush(brush, target, pattern, mask, xlate, hatch);
}

// Works without a PDEV or a font: null for both still gives 1.
FENMORA_EXPORT ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font) {
  return ddi::DrvGetGlyphMode(dhpdev, font);
}

FENMORA_EXPORT IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face,
                                        ULONG_PTR* id) {
  return ddi::DrvQueryFont(dhpdev, file, face, id);
}

// Failure is -1, not 0 as in the BOOL calls.
FENMORA_EXPORT LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                     GLYPHDATA* data, PVOID buffer, ULONG size) {
  return ddi::DrvQueryFontData(dhpdev, font, mode, glyph, data, buffer, size);
}

FENMORA_EXPORT PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode,
                                      ULONG_PTR* id) {
  return ddi::DrvQueryFontTree(dhpdev, file, face, mode, id);
}

// The widths buffer is untyped, so the caller must size it for count entries.
FENMORA_EXPORT BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode,
                                          HGLYPH* glyphs, PVOID widths, ULONG count) {
  return ddi::DrvQueryAdvanceWidths(dhpdev, font, mode, glyphs, widths, count);
}

namespace {

// Process attach and detach: run when the library is loaded and unloaded.
// The loader is still busy with the library during its load, so the library
// finds its own file by an address inside it rather than through the
// loader's module list.
__attribute__((constructor)) void FenmoraLoaded() {
  // Zeroed, so the file name is null unless dladdr fills it in.
  Dl_info info{};
  // Any address inside the library would do; an export is at hand. If no file name is found, the
  // load still succeeds but ProcessAttach is not run.
  if (dladdr(reinterpret_cast<const void*>(&DrvEnableDriver), &info) == 0 ||
      info.dli_fname == nullptr)
    return;
  std::error_code ec;
  // The loader may report the path as it was given, so a relative one is resolved now, before the
  // current directory can change. The error_code form reports failure without throwing.
  const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
  if (ec) return;
  // The converted string is a temporary that lives only until this call returns.
  ddi::ProcessAttach(platform::utf8_to_utf16(path.string()).c_str());
}
// This runs even when FenmoraLoaded returned early, so ProcessDetach can be called with no
// ProcessAttach before it.
__attribute__((destructor)) void FenmoraUnloaded() { ddi::ProcessDetach(); }

}  // namespace
