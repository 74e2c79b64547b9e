/*
 * Passes drawing calls on a 1-bit device surface to callbacks, through a driver whose function
 * table lives in this process. SinkDevice::create stores the callbacks, leaves a SinkPdev in a
 * thread-local for EnablePDEV to pick up, then enables the surface and locks it. The SinkPdev
 * pointer comes back as the DHPDEV and as the surface's dhsurf, which is how a hook finds its
 * SinkDevice and the callback to run. The callbacks have to be stored before the surface is
 * enabled, since the hooks are chosen from them.
 */
#include "platform/gdi/testing/sink_driver.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi::testing {
namespace {

// Owner is a bare pointer, so the SinkDevice must outlive the enabled device and its surface.
struct SinkPdev {
  HDEV hdev = nullptr;
  LONG width = 0, height = 0, dpi = 0;
  ULONG ht_pattern = 0;
  HPALETTE palette = nullptr;
  SinkDevice* owner = nullptr;
};

// The device being enabled hands its parameters through here (one at a
// time: tests and benchmarks enable devices on one thread).
thread_local SinkPdev* t_pending = nullptr;

// Fills in the SinkPdev left by create() instead of allocating one; with none pending, the enable
// is refused.
DHPDEV EnablePDEV(DEVMODEW*, LPWSTR, ULONG, HSURF* patterns, ULONG cj_caps, ULONG* caps,
                  ULONG cj_dev_info, DEVINFO* dev_info, HDEV hdev, LPWSTR, HANDLE) {
  SinkPdev* p = t_pending;
  if (p == nullptr || caps == nullptr || dev_info == nullptr) return nullptr;
  p->hdev = hdev;
  GDIINFO gi{};
  gi.ulVersion = 0x400;
  gi.ulTechnology = DT_RASPRINTER;
  gi.ulHorzRes = ULONG(p->width);
  gi.ulVertRes = ULONG(p->height);
  gi.cBitsPixel = 1;
  gi.cPlanes = 1;
  gi.ulNumColors = 2;
  gi.ulLogPixelsX = gi.ulLogPixelsY = ULONG(p->dpi);
  gi.szlPhysSize = SIZEL{p->width, p->height};
  gi.ulHTPatternSize = p->ht_pattern;
  gi.ulHTOutputFormat = HT_FORMAT_1BPP;
  // The caller's buffer may be smaller than GDIINFO, so the copy is cut to its size.
  std::memcpy(caps, &gi, std::min<std::size_t>(cj_caps, sizeof gi));
  // Index 0 is black, so a clear bit in a 1-bit target is ink.
  ULONG mono[2] = {0x000000, 0xFFFFFF};
  p->palette = EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
  DEVINFO di{};
  di.flGraphicsCaps = GCAPS_HALFTONE | GCAPS_MONO_DITHER;
  di.iDitherFormat = BMF_1BPP;
  di.hpalDefault = p->palette;
  std::memcpy(dev_info, &di, std::min<std::size_t>(cj_dev_info, sizeof di));
  for (ULONG i = 0; patterns != nullptr && i < HS_DDI_MAX; ++i) patterns[i] = nullptr;
  return reinterpret_cast<DHPDEV>(p);
}

void CompletePDEV(DHPDEV, HDEV) {}

void DisablePDEV(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<SinkPdev*>(dhpdev);
  if (p->palette != nullptr) EngDeletePalette(p->palette);
  delete p;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  auto* p = reinterpret_cast<SinkPdev*>(dhpdev);
  HSURF s =
      EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), SIZEL{p->width, p->height}, BMF_1BPP);
  if (s == nullptr) return nullptr;
  // Text is hooked only when there is a callback to take it; copies are hooked in either case.
  const FLONG hooks = HOOK_COPYBITS | (p->owner->text_sink() ? HOOK_TEXTOUT : 0);
  if (!EngAssociateSurface(s, p->hdev, hooks)) {
    EngDeleteSurface(s);
    return nullptr;
  }
  return s;
}

void DisableSurface(DHPDEV) {}

BOOL CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
              POINTL* point) {
  auto* p = reinterpret_cast<SinkPdev*>(target->dhsurf);
  return p->owner->sink()(target, source, clip, xlate, rect, point);
}

BOOL SinkTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                 RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* origin, MIX mix) {
  auto* p = reinterpret_cast<SinkPdev*>(surface->dhsurf);
  const TextOutSink& text = p->owner->text_sink();
  if (!text) return FALSE;
  return text(surface, string, font, clip, extra, opaque, fore, opaque_brush, origin, mix);
}

DRVFN g_functions[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&CompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DisableSurface)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&CopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&SinkTextOut)},
};

BOOL EnableDriver(ULONG, ULONG cj, DRVENABLEDATA* ded) {
  if (ded == nullptr || cj < sizeof(DRVENABLEDATA)) return FALSE;
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof g_functions / sizeof g_functions[0];
  ded->pdrvfn = g_functions;
  return TRUE;
}

}  // namespace

// The handle is read out before the unlock, while surface_ may still be used. The surface goes
// before the device because its dhsurf points to the SinkPdev that DisablePDEV deletes.
SinkDevice::~SinkDevice() {
  HSURF s = surface_ != nullptr ? surface_->hsurf : nullptr;
  if (surface_ != nullptr) EngUnlockSurface(surface_);
  if (s != nullptr) EngDeleteSurface(s);
  device_.reset();
}

std::unique_ptr<SinkDevice> SinkDevice::create(LONG width, LONG height, LONG dpi, ULONG ht_pattern,
                                               CopyBitsSink sink, TextOutSink text) {
  std::unique_ptr<SinkDevice> d(new SinkDevice);
  d->sink_ = std::move(sink);
  d->text_ = std::move(text);
  d->driver_ = DdiDriver::from_entry(&EnableDriver);
  if (!d->driver_) return nullptr;
  // The null hdev and palette are set by EnablePDEV. The owner pointer stays good after the
  // return, as moving the unique_ptr leaves the SinkDevice where it is.
  auto* p = new SinkPdev{nullptr, width, height, dpi, ht_pattern, nullptr, d.get()};
  t_pending = p;
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  d->device_ = DdiDevice::enable(d->driver_, &dm, u"sink", nullptr);
  // Cleared at once, so a later enable on this thread cannot pick up this SinkPdev.
  t_pending = nullptr;
  if (!d->device_) {
    delete p;
    return nullptr;
  }
  HSURF s = d->device_->enable_surface();
  d->surface_ = s != nullptr ? EngLockSurface(s) : nullptr;
  if (d->surface_ == nullptr) return nullptr;
  return d;
}

}  // namespace platform::gdi::testing
