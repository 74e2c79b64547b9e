/*
 * Forms the exception barrier between GDI and the driver's C++ back ends. GDI picks an entry point
 * from the table that DdiHookTable returns, or a caller uses the function in namespace ddi
 * directly; the entry point wraps the back-end call in a lambda and runs it through Guard. The
 * result travels back unchanged unless something was thrown, in which case the caller sees the
 * failure value and the last error. No state is kept here apart from the constant table, and
 * nothing a back end did before throwing is undone.
 */
#include "driver/render/DdiEntry.h"

#include <new>

#include "driver/render/Band.h"
#include "driver/render/BltDraw.h"
#include "driver/render/DdiDocument.h"
#include "driver/render/DdiDriver.h"
#include "driver/render/DeviceFont.h"
#include "driver/render/Escape.h"
#include "driver/render/PathDraw.h"
#include "driver/render/PdevEnable.h"
#include "driver/render/RealizeBrush.h"
#include "driver/render/TxtDraw.h"
#include "platform/win/win_errors.h"

namespace {

// Zero cannot mark a failure here, because GDI callers read a zero escape result as an escape that
// is not supported.
constexpr ULONG kEscapeFailed = 0xFFFFFFFF;
// The signed form of the same 32 bits as kEscapeFailed. Zero is kept free because a size query may
// answer it.
constexpr LONG kFontDataFailed = -1;

// Runs a back end; an exception that reaches here is answered with the
// entry's failure value.
template <typename R, typename F>
R Guard(R failure, F&& body) noexcept {
  // The body runs to its end inside this call, so the entry points can capture their parameters by
  // reference. Callers with a pointer result name R explicitly: from a bare nullptr it would be
  // deduced as nullptr_t, and the back end's pointer could not be returned.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // This handler must stay ahead of the catch-all, which would otherwise take the memory failure
    // too and report it as a bad parameter.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (...) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return failure;
}

// Adapts a body without a result to Guard by returning a dummy 0, which is discarded. The DDI
// caller gets no failure value from such an entry, so the last error is the one trace of a caught
// exception.
template <typename F>
void GuardVoid(F&& body) noexcept {
  Guard(0, [&] {
    body();
    return 0;
  });
}

// Turns any entry point into the one generic pointer type a DRVFN row holds. The cast removes the
// signature, so the compiler cannot notice a function paired with the wrong index; GDI would then
// call it with the arguments of another entry.
template <typename F>
PFN Hook(F* function) {
  return reinterpret_cast<PFN>(function);
}

}  // namespace

namespace ddi {

BOOL DrvEnableDriver(ULONG engineVersion, ULONG size, DRVENABLEDATA* data) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvEnableDriverImpl(engineVersion, size, data); });
}

void DrvDisableDriver() noexcept {
  GuardVoid([] { DrvDisableDriverImpl(); });
}

BOOL DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvQueryDriverInfoImpl(mode, buffer, size, needed); });
}

DHPDEV DrvEnablePDEV(DEVMODEW* devmode, LPWSTR logicalAddress, ULONG patternCount,
                     HSURF* patternSurfaces, ULONG gdiInfoSize, ULONG* gdiInfo, ULONG devInfoSize,
                     DEVINFO* devInfo, HDEV engineDevice, LPWSTR deviceName,
                     HANDLE printer) noexcept {
  // A null handle tells GDI that no device was made, so the surface and document entries are not
  // called for it.
  return Guard<DHPDEV>(nullptr, [&] {
    return DrvEnablePDEVImpl(devmode, logicalAddress, patternCount, patternSurfaces, gdiInfoSize,
                             gdiInfo, devInfoSize, devInfo, engineDevice, deviceName, printer);
  });
}

void DrvCompletePDEV(DHPDEV dhpdev, HDEV engineDevice) noexcept {
  GuardVoid([&] { DrvCompletePDEVImpl(dhpdev, engineDevice); });
}

BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvResetPDEVImpl(oldPdev, newPdev); });
}

void DrvDisablePDEV(DHPDEV dhpdev) noexcept {
  GuardVoid([&] { DrvDisablePDEVImpl(dhpdev); });
}

HSURF DrvEnableSurface(DHPDEV dhpdev) noexcept {
  return Guard<HSURF>(nullptr, [&] { return DrvEnableSurfaceImpl(dhpdev); });
}

void DrvDisableSurface(DHPDEV dhpdev) noexcept {
  GuardVoid([&] { DrvDisableSurfaceImpl(dhpdev); });
}

// The four document entries add no state handling of their own. After an exception the PDEV's
// state word stays as the back end left it, and a FALSE from here does not by itself mean that the
// job was marked failed.
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR documentName, DWORD jobId) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvStartDocImpl(pso, documentName, jobId); });
}

BOOL DrvStartPage(SURFOBJ* pso) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvStartPageImpl(pso); });
}

BOOL DrvSendPage(SURFOBJ* pso) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvSendPageImpl(pso); });
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG flags) noexcept {
  return Guard<BOOL>(FALSE, [&] { return DrvEndDocImpl(pso, flags); });
}

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) noexcept {
  // The leading :: is needed because the back end has the same name as this entry point. Inside
  // namespace ddi the plain name would find this function first instead of the global one.
  return Guard<BOOL>(FALSE, [&] { return ::DrvStartBanding(pso, origin); });
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) noexcept {
  return Guard<BOOL>(FALSE, [&] { return ::DrvNextBand(pso, origin); });
}

ULONG DrvEscape(SURFOBJ* pso, ULONG escape, ULONG cjIn, PVOID in, ULONG cjOut,
                PVOID out) noexcept {
  return Guard<ULONG>(kEscapeFailed,
                      [&] { return DrvEscapeImpl(pso, escape, cjIn, in, cjOut, out); });
}

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* targetRect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush,
               POINTL* brushOrigin, ROP4 rop4) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvBitBltImpl(target, source, mask, clip, xlate, targetRect, sourcePoint, maskPoint,
                         brush, brushOrigin, rop4);
  });
}

BOOL DrvCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                 RECTL* targetRect, POINTL* sourcePoint) noexcept {
  return Guard<BOOL>(
      FALSE, [&] { return DrvCopyBitsImpl(target, source, clip, xlate, targetRect, sourcePoint); });
}

BOOL DrvStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                   RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvStretchBltImpl(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                             targetRect, sourceRect, maskPoint, mode);
  });
}

BOOL DrvStretchBltROP(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                      XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftoneOrigin,
                      RECTL* targetRect, RECTL* sourceRect, POINTL* maskPoint, ULONG mode,
                      BRUSHOBJ* brush, ROP4 rop4) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    // Qualified for the same reason as the banding calls. This entry point has no row in the hook
    // table, unlike DrvStretchBlt.
    return ::DrvStretchBltROP(target, source, mask, clip, xlate, adjustment, halftoneOrigin,
                              targetRect, sourceRect, maskPoint, mode, brush, rop4);
  });
}

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin,
                MIX mix) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvTextOutImpl(pso, text, font, clip, extra, opaque, fore, opaqueBrush, brushOrigin,
                          mix);
  });
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* line, MIX mix) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvStrokePathImpl(pso, path, clip, xform, brush, brushOrigin, line, mix);
  });
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin,
                 MIX mix, FLONG options) noexcept {
  return Guard<BOOL>(
      FALSE, [&] { return DrvFillPathImpl(pso, path, clip, brush, brushOrigin, mix, options); });
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform,
                          BRUSHOBJ* stroke, LINEATTRS* line, BRUSHOBJ* fill, POINTL* brushOrigin,
                          MIX mix, FLONG options) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvStrokeAndFillPathImpl(pso, path, clip, xform, stroke, line, fill, brushOrigin, mix,
                                    options);
  });
}

BOOL DrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                     XLATEOBJ* xlate, ULONG hatch) noexcept {
  return Guard<BOOL>(
      FALSE, [&] { return DrvRealizeBrushImpl(brush, target, pattern, mask, xlate, hatch); });
}

// Runs without Guard because the back end just returns a constant and cannot throw. If it ever
// does work that can throw, it needs the guard, since an exception leaving a noexcept function
// ends the process.
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* font) noexcept {
  return ::DrvGetGlyphMode(dhpdev, font);
}

IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) noexcept {
  return Guard<IFIMETRICS*>(nullptr, [&] { return DrvQueryFontImpl(dhpdev, file, face, id); });
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode,
                       ULONG_PTR* id) noexcept {
  return Guard<PVOID>(nullptr,
                      [&] { return DrvQueryFontTreeImpl(dhpdev, file, face, mode, id); });
}

LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                      PVOID buffer, ULONG size) noexcept {
  // The failure value is negative, so callers can tell it from any byte count, including zero.
  return Guard<LONG>(kFontDataFailed, [&] {
    return DrvQueryFontDataImpl(dhpdev, font, mode, glyph, data, buffer, size);
  });
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                           PVOID widths, ULONG count) noexcept {
  return Guard<BOOL>(FALSE, [&] {
    return DrvQueryAdvanceWidthsImpl(dhpdev, font, mode, glyphs, widths, count);
  });
}

// Runs while the library is still loading, where an escaping exception would end the process. The
// caller gets no result, so a failed attach shows only in the last error.
void ProcessAttach(const WCHAR* modulePath) noexcept {
  GuardVoid([&] { DdiProcessAttach(modulePath); });
}

void ProcessDetach() noexcept {
  GuardVoid([] { DdiProcessDetach(); });
}

}  // namespace ddi

// Returns the same table on every call. It is a function-local static, built on the first call and
// kept until the library goes, so GDI can hold the pointer after enabling. DrvEnableDriverImpl
// reports kDdiHookCount as its length.
const DRVFN* DdiHookTable() {
  // The explicit size ties the rows to the count given to GDI. One row too many does not compile,
  // but one too few does: the last row would be zero-filled, with index 0 and a null function, and
  // still be counted. Change kDdiHookCount together with the rows. Each row carries its own index,
  // so a row's place does not select the function.
  static const DRVFN table[kDdiHookCount] = {
      {INDEX_DrvEnablePDEV, Hook(&ddi::DrvEnablePDEV)},
      {INDEX_DrvResetPDEV, Hook(&ddi::DrvResetPDEV)},
      {INDEX_DrvCompletePDEV, Hook(&ddi::DrvCompletePDEV)},
      {INDEX_DrvDisablePDEV, Hook(&ddi::DrvDisablePDEV)},
      {INDEX_DrvEnableSurface, Hook(&ddi::DrvEnableSurface)},
      {INDEX_DrvDisableSurface, Hook(&ddi::DrvDisableSurface)},
      {INDEX_DrvBitBlt, Hook(&ddi::DrvBitBlt)},
      {INDEX_DrvStretchBlt, Hook(&ddi::DrvStretchBlt)},
      {INDEX_DrvCopyBits, Hook(&ddi::DrvCopyBits)},
      {INDEX_DrvTextOut, Hook(&ddi::DrvTextOut)},
      {INDEX_DrvQueryFont, Hook(&ddi::DrvQueryFont)},
      {INDEX_DrvQueryFontTree, Hook(&ddi::DrvQueryFontTree)},
      {INDEX_DrvQueryFontData, Hook(&ddi::DrvQueryFontData)},
      {INDEX_DrvQueryAdvanceWidths, Hook(&ddi::DrvQueryAdvanceWidths)},
      {INDEX_DrvSendPage, Hook(&ddi::DrvSendPage)},
      {INDEX_DrvStrokePath, Hook(&ddi::DrvStrokePath)},
      {INDEX_DrvFillPath, Hook(&ddi::DrvFillPath)},
      {INDEX_DrvStrokeAndFillPath, Hook(&ddi::DrvStrokeAndFillPath)},
      {INDEX_DrvRealizeBrush, Hook(&ddi::DrvRealizeBrush)},
      {INDEX_DrvStartPage, Hook(&ddi::DrvStartPage)},
      {INDEX_DrvStartDoc, Hook(&ddi::DrvStartDoc)},
      {INDEX_DrvEscape, Hook(&ddi::DrvEscape)},
      {INDEX_DrvEndDoc, Hook(&ddi::DrvEndDoc)},
      {INDEX_DrvGetGlyphMode, Hook(&ddi::DrvGetGlyphMode)},
      {INDEX_DrvStartBanding, Hook(&ddi::DrvStartBanding)},
      {INDEX_DrvNextBand, Hook(&ddi::DrvNextBand)},
  };
  return table;
}
