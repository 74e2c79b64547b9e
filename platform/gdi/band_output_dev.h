// Plays a PDF page onto one band of a DDI driver's surface, as GDI plays a
// page to a printer: poppler interprets the page as a slice of device pixels
// (the band on the printable area, at the device's resolution) whose
// top-left corner is the origin; each fill and stroke becomes a 28.4 PATHOBJ
// in those band coordinates with a solid brush in the device palette,
// handed to the surface's DrvFillPath / DrvStrokePath when it hooks them, to
// EngFillPath / EngStrokePath otherwise. The clip is the rectangle around
// the page's clip, cut to the band. An upright image becomes a 24-bit
// engine bitmap stretched (HALFTONE) onto its rectangle by DrvStretchBlt when
// hooked, by EngStretchBlt otherwise; its size is checked before the bitmap
// is made. A failed drawing call marks the band
// failed; the page goes on so that poppler's state stays whole.
#pragma once

#include <OutputDev.h>

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

class BandOutputDev : public OutputDev {
 public:
  // `surface` is the locked band surface, `palette` the device's default
  // palette (null: colours pass as 0x00BBGGRR).
  BandOutputDev(SURFOBJ* surface, HPALETTE palette);

  // False once a drawing call failed.
  bool ok() const { return ok_; }
  // The page's top-left corner in band coordinates: the halftone origin, so
  // that the dither of an image runs on across bands.
  void set_page_origin(POINTL origin) { page_origin_ = origin; }
  unsigned long calls() const { return calls_; }

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return false; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }
  void fill(GfxState* state) override;
  void eoFill(GfxState* state) override;
  void stroke(GfxState* state) override;
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colour_map, bool interpolate, const int* mask_colours,
                 bool inline_image) override;

 private:
  void fill_path(GfxState* state, FLONG mode);
  // Makes the path, clip and brush of the state and hands them to `call`.
  template <typename Draw>
  void draw(GfxState* state, const GfxRGB& rgb, Draw&& call);

  SURFOBJ* surface_;
  HPALETTE palette_;
  POINTL page_origin_{0, 0};
  bool ok_ = true;
  unsigned long calls_ = 0;
};

}  // namespace platform::gdi
