// A DDI driver that draws nothing, for measuring the print host's own work:
// a 1-bit A4 device of the devmode's resolution (default 600 dpi) whose
// surface hooks every drawing call and answers each with success at once;
// each page is one band. It writes no output.
#include <cstring>
#include <memory>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"

// C linkage keeps the name unmangled and default visibility keeps the symbol exported even in a
// build with hidden visibility, so a loader can find it by name.
#define NULL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Per-device state. Its address is the DHPDEV handed to the engine, so it lives from EnablePDEV
// until DisablePDEV deletes it.
struct NullPdev {
  HDEV hdev = nullptr;
  LONG width = 0, height = 0;
  HPALETTE palette = nullptr;
  HSURF surface = nullptr;
};

NullPdev* pdev_of(SURFOBJ* so) {
  return so != nullptr ? reinterpret_cast<NullPdev*>(so->dhpdev) : nullptr;
}

DHPDEV EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG, HSURF*, ULONG cj_caps, ULONG* caps,
                  ULONG cj_dev_info, DEVINFO* dev_info, HDEV hdev, LPWSTR, HANDLE) {
  if (dm == nullptr || caps == nullptr || dev_info == nullptr) return nullptr;
  auto p = std::make_unique<NullPdev>();
  // A negative dmPrintQuality is a DMRES_ quality level, not a resolution, so it falls back to 600
  // like an unset field.
  LONG dpi =
      (dm->dmFields & DM_PRINTQUALITY) != 0 && dm->dmPrintQuality > 0 ? dm->dmPrintQuality : 600;
  p->hdev = hdev;
  // A4 in tenths of a millimetre over 254 per inch; adding 127 rounds to nearest. At 600 dpi,
  // 1260127 / 254 gives 4961 wide and 1782127 / 254 gives 7016 high.
  p->width = LONG((2100LL * dpi + 127) / 254);
  p->height = LONG((2970LL * dpi + 127) / 254);
  GDIINFO gi{};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzSize = 210;
  gi.ulVertSize = 297;
  gi.ulHorzRes = ULONG(p->width);
  gi.ulVertRes = ULONG(p->height);
  gi.cBitsPixel = 1;
  gi.cPlanes = 1;
  gi.ulNumColors = 2;
  gi.ulLogPixelsX = gi.ulLogPixelsY = ULONG(dpi);
  gi.szlPhysSize = SIZEL{p->width, p->height};
  gi.ulHTOutputFormat = HT_FORMAT_1BPP;
  gi.ulHTPatternSize = 14;
  // Copies no more than the caller's buffer holds, so a caller with a shorter GDIINFO gets just
  // the leading fields.
  std::memcpy(caps, &gi, cj_caps < sizeof gi ? cj_caps : sizeof gi);
  // Index 0 is black and index 1 white, so a set bit in the 1-bit surface means white paper.
  ULONG mono[2] = {0x000000, 0xFFFFFF};
  p->palette = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  if (p->palette == nullptr) return nullptr;
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_HALFTONE | GCAPS_MONO_DITHER;
  di.iDitherFormat = BMF_1BPP;
  di.hpalDefault = p->palette;
  std::memcpy(dev_info, &di, cj_dev_info < sizeof di ? cj_dev_info : sizeof di);
  // Ownership passes to the engine's handle here; on the earlier failure return the unique_ptr
  // still frees the state.
  return reinterpret_cast<DHPDEV>(p.release());
}

// EnableSurface associates the surface with this handle, so it has to be stored before that call.
void CompletePDEV(DHPDEV dhpdev, HDEV hdev) { reinterpret_cast<NullPdev*>(dhpdev)->hdev = hdev; }

// Frees the palette and the state but not the surface, which DisableSurface must have deleted
// before.
void DisablePDEV(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<NullPdev*>(dhpdev);
  if (p->palette != nullptr) EngDeletePalette(p->palette);
  delete p;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<NullPdev*>(dhpdev);
  HSURF s =
      EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{p->width, p->height}, BMF_1BPP);
  if (s == nullptr) return nullptr;
  // Each flag needs its function in g_hooks; a call left unflagged would be drawn by the engine
  // itself and add its cost to the measurement.
  const FLONG hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH |
                      HOOK_FILLPATH | HOOK_COPYBITS;
  if (!EngAssociateSurface(s, p->hdev, hooks) || !EngMarkBandingSurface(s)) {
    EngDeleteSurface(s);
    return nullptr;
  }
  // Stored only once both steps succeed, so DisableSurface never sees the handle deleted on the
  // failure path.
  p->surface = s;
  return s;
}

void DisableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<NullPdev*>(dhpdev);
  if (p->surface != nullptr) EngDeleteSurface(p->surface);
  p->surface = nullptr;
}

BOOL StartDoc(SURFOBJ*, LPWSTR, DWORD) { return TRUE; }
BOOL EndDoc(SURFOBJ*, FLONG) { return TRUE; }
BOOL StartPage(SURFOBJ*) { return TRUE; }
BOOL SendPage(SURFOBJ*) { return TRUE; }

// Starts the page's single band at the origin; NextBand then ends the page.
BOOL StartBanding(SURFOBJ* so, POINTL* pt) {
  if (pdev_of(so) == nullptr || pt == nullptr) return FALSE;
  *pt = POINTL{0, 0};
  return TRUE;
}

// A position of -1, -1 tells the engine that no bands remain, so the page's drawing is played
// once.
BOOL NextBand(SURFOBJ*, POINTL* pt) {
  *pt = POINTL{-1, -1};
  return TRUE;
}

// TRUE reports the drawing as done; here and in the calls below the arguments are never read.
BOOL BitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*,
            POINTL*, ROP4) {
  return TRUE;
}
BOOL CopyBits(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*) { return TRUE; }
BOOL StretchBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                RECTL*, RECTL*, POINTL*, ULONG) {
  return TRUE;
}
BOOL TextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
             MIX) {
  return TRUE;
}
BOOL StrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  return TRUE;
}
BOOL FillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) { return TRUE; }

// The casts erase the signatures, so the compiler cannot catch a function paired with the wrong
// index.
DRVFN g_hooks[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DisableSurface)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&EndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&SendPage)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(&StartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(&NextBand)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&BitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&CopyBits)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&StretchBlt)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&TextOut)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&StrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(&FillPath)},
};

}  // namespace

NULL_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG cj, DRVENABLEDATA* ded) {
  if (engine_version < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || ded == nullptr)
    return FALSE;
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof g_hooks / sizeof g_hooks[0];
  // The engine gets a pointer to the table, not a copy, which works because g_hooks has static
  // storage.
  ded->pdrvfn = g_hooks;
  return TRUE;
}
