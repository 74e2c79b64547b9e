// Plays a PDF page onto one band of a DDI driver's surface, as GDI plays a
// page to a printer: poppler interprets the page as a slice of device pixels
// (the band on the printable area, at the device's resolution) whose
// top-left corner is the origin.
//
// - Fills and strokes become 28.4 PATHOBJs with a solid brush in the device
//   palette, handed to DrvFillPath / DrvStrokePath when the surface hooks
//   them, to EngFillPath / EngStrokePath otherwise. A colour the device's
//   palette holds (any colour of a PAL_BGR palette) is a solid brush of that
//   colour, and the device applies its own rules to greys; on a 1-bit
//   device whose palette lacks the colour, a colour between black and white
//   is a brush of its halftone (darkness and device gamma as the engine's
//   halftoning of pictures gives them), phased on the page's corner as
//   pictures are; brushes are 8 × 8 patterns, the size a driver's brush
//   realisation takes. Each colour's brush is made once for the page and
//   reused by every fill of every band, so a driver realises it once
//   (BRUSHOBJ_pvGetRbrush keeps the realisation with the brush). Paths that
//   miss the band are left out before any call. A pen wider than a pixel is
//   geometric, a thinner one a cosmetic hairline; a dashed pen is a
//   geometric pen with its dashes as the style.
// - The clip is a region kept per graphics state (each clip path's fill cut
//   from the one before), cut to the band and handed as a CLIPOBJ of one
//   rectangle or of many.
// - Text runs become STROBJs of a FONTOBJ (pdf_fonts.h), the glyphs placed
//   where the document puts them, handed to DrvTextOut when hooked, else
//   EngTextOut, with the brush of the text's colour made as for fills (a
//   driver of device colours applies its own rules for coloured text). A
//   run of up to kShortRun glyphs carries its GLYPHPOS array; a longer one
//   is read by STROBJ_bEnum in batches. Glyphs too large for a glyph bitmap
//   are filled as their outlines instead, each a path in the text's colour
//   under the clip (DrvFillPath when hooked, else EngFillPath), as the
//   drawing model hands large glyphs.
// - Smooth shadings (function-based, axial, radial) are coloured in blocks
//   of 2 x 2 pixels over the clip's box in the band (pdf_shading.h), a
//   picture of a pixel a block in slices of rows, stretched onto the blocks
//   with HALFTONE under the clip cut to the blocks the shading paints: a
//   few pictures a shading, halftoned like any other, where poppler would
//   draw hundreds of fills. Mesh shadings are left to poppler's fills.
// - Pictures become 24-bit engine bitmaps with an XLATEOBJ, stretched with
//   HALFTONE (DrvStretchBlt, else EngStretchBlt); one already at the device's
//   size that needs no halftoning goes to DrvBitBlt SRCCOPY. Stencil masks
//   become 1-bit bitmaps of the band's pixels drawn with the fill brush
//   (DrvBitBlt 0xB8B8); other masks (soft ones thresholded at one half, and
//   colour keys) become a clip of the pixels that show; turned pictures are
//   resampled onto device pixels under a clip of their outline.
//
// A path that the engine refuses for one of its limits (dashes too fine for
// the path's length, curves of too many points) is left out, and the page
// names it as drawn incompletely; any other failed drawing call marks the
// band failed. Either way the page goes on so that poppler's state stays
// whole.
#pragma once

#include <OutputDev.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/pdf_fonts.h"

namespace platform::gdi {

class EngBrush;
class EngClip;
class EngPath;
class Halftone;
class ImagePlacement;

class BandOutputDev : public OutputDev {
 public:
  // Glyph runs longer than this are enumerated in batches of this size.
  static constexpr ULONG kShortRun = 16;

  // `surface` is the locked band surface, `palette` the device's default
  // palette (null: colours pass as 0x00BBGGRR); `fonts` (may be null: text
  // left out) keeps the job's fonts; what is left out of the page is noted
  // in `problems`.
  BandOutputDev(SURFOBJ* surface, HPALETTE palette, PdfFonts* fonts,
                std::vector<std::string>* problems);
  ~BandOutputDev() override;

  // False once a drawing call failed.
  bool ok() const { return ok_; }
  // How many things this device left out (each problem noted, and text
  // runs whose font cannot be used); the first one's text in `first`.
  unsigned long left_out(std::string* first) const {
    if (first != nullptr) *first = first_left_out_;
    return left_out_;
  }
  // The page's top-left corner in band coordinates: the halftone origin, so
  // that the dither of an image runs on across bands.
  void set_page_origin(POINTL origin) { page_origin_ = origin; }
  unsigned long calls() const { return calls_; }
  // The device's halftone (GDIINFO's ulHTOutputFormat and ulHTPatternSize):
  // on a 1-bit device, colours between black and white that its palette
  // lacks are halftoned brushes.
  void set_halftone(ULONG format, ULONG pattern_code);
  // A picture of `width` x `height` pixels (rows of blue, green, red bytes,
  // `row_bytes` apart, a multiple of 4) put on the band with its top-left
  // corner at `at`, halftoned as the page's pictures are. False when a
  // drawing call failed.
  bool put_picture(BYTE* pixels, LONG width, LONG height, LONG row_bytes, POINTL at);

  bool upsideDown() override { return true; }
  bool useDrawChar() override { return true; }
  bool interpretType3Chars() override { return true; }
  bool needNonText() override { return true; }
  void startPage(int page, GfxState* state, XRef* xref) override;
  void saveState(GfxState* state) override;
  void restoreState(GfxState* state) override;
  void clip(GfxState* state) override;
  void eoClip(GfxState* state) override;
  void fill(GfxState* state) override;
  void eoFill(GfxState* state) override;
  void stroke(GfxState* state) override;
  void beginString(GfxState* state, const GooString* text) override;
  void endString(GfxState* state) override;
  void drawChar(GfxState* state, double x, double y, double dx, double dy, double origin_x,
                double origin_y, CharCode code, int bytes, const Unicode* u, int u_len) override;
  bool useShadedFills(int type) override { return type >= 1 && type <= 3; }
  bool functionShadedFill(GfxState* state, GfxFunctionShading* shading) override;
  bool axialShadedFill(GfxState* state, GfxAxialShading* shading, double, double) override;
  bool axialShadedSupportExtend(GfxState*, GfxAxialShading*) override { return true; }
  bool radialShadedFill(GfxState* state, GfxRadialShading* shading, double, double) override;
  bool radialShadedSupportExtend(GfxState*, GfxRadialShading*) override { return true; }
  void drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                 GfxImageColorMap* colour_map, bool interpolate, const int* mask_colours,
                 bool inline_image) override;
  void drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height, bool invert,
                     bool interpolate, bool inline_image) override;
  void drawMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                       GfxImageColorMap* colour_map, bool interpolate, Stream* mask_str,
                       int mask_width, int mask_height, bool mask_invert,
                       bool mask_interpolate) override;
  void drawSoftMaskedImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                           GfxImageColorMap* colour_map, bool interpolate, Stream* mask_str,
                           int mask_width, int mask_height, GfxImageColorMap* mask_colour_map,
                           bool mask_interpolate) override;

 private:
  using Bands = std::vector<RECTL>;
  void fill_path(GfxState* state, FLONG mode);
  void clip_path(GfxState* state, FLONG mode);
  // The clip region within the band.
  const Bands& clip_bands() const;
  // Makes the path, clip and brush of the state and hands them to `call`;
  // `reach` is how far the drawing goes past the path's points.
  template <typename Draw>
  void draw(GfxState* state, ULONG rgb, LONG reach, Draw&& call);
  // The same for a path whose points lie within `box`, with the brush of
  // `rgb`; curves flattened for a device reach `flat_reach` past the band.
  template <typename Draw>
  void draw_path(EngPath* path, const RECTL& box, LONG reach, LONG flat_reach, ULONG rgb,
                 Draw&& call);
  // The end of a path's drawing call that answered `done`.
  void drawn(bool done);
  // DrvFillPath when hooked (and willing), else EngFillPath.
  bool fill_with(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, FLONG mode);
  // A glyph of the run's font filled as its outline, its origin at (x, y).
  // False when the glyph has no outline (nothing was drawn).
  bool fill_outline(HGLYPH glyph, double x, double y);
  void flush_text();
  // A picture with its mask (null: none) in the placement of the mask.
  void draw_picture(GfxState* state, Stream* str, int width, int height,
                    GfxImageColorMap* colour_map, const int* mask_colours,
                    const std::vector<BYTE>* mask, const ImagePlacement* mask_placement,
                    bool inline_image, bool interpolate);
  // A picture shown where its mask (read by `read_mask`, one byte a mask
  // pixel) lets it.
  void draw_with_mask(GfxState* state, Stream* str, int width, int height,
                      GfxImageColorMap* colour_map, bool interpolate, int mask_width,
                      int mask_height, const std::function<bool(std::vector<BYTE>*)>& read_mask);
  // A smooth shading as a picture of its colours over the clip; false
  // leaves it to poppler.
  template <typename Shading>
  bool shade(GfxState* state, Shading* shading);
  // Draws a bitmap onto `target` under `clip`: stretched with HALFTONE, or
  // copied at 1:1 when no halftoning is needed.
  bool put_bitmap(SURFOBJ* bitmap, const RECTL& target, CLIPOBJ* clip, bool bilevel);
  void note(const std::string& problem);
  // The brush of an 0x00BBGGRR colour on this device; kept for the page
  // (null when it cannot be made).
  EngBrush* brush_of(ULONG rgb);

  SURFOBJ* surface_;
  HPALETTE palette_;
  PdfFonts* fonts_;
  std::vector<std::string>* problems_;
  XRef* xref_ = nullptr;
  POINTL page_origin_{0, 0};
  bool halftone_brushes_ = false;
  ULONG pattern_code_ = 0;
  std::unique_ptr<Halftone> tone_;  // the darkness of brush colours
  std::unordered_map<ULONG, std::unique_ptr<EngBrush>> brushes_;
  std::vector<BYTE> shade_pixels_;  // the pixels of shadings, kept for the page
  bool ok_ = true;
  unsigned long calls_ = 0;
  unsigned long left_out_ = 0;
  std::string first_left_out_;

  Bands band_;                         // the band's rectangle
  std::shared_ptr<const Bands> clip_;  // null: the whole band
  std::vector<std::shared_ptr<const Bands>> saved_clips_;

  // The text run being gathered.
  PdfFonts::Instance* run_font_ = nullptr;
  ULONG run_colour_ = 0;
  std::vector<HGLYPH> run_glyphs_;
  std::u16string run_text_;
  std::vector<POINTL> run_positions_;
};

}  // namespace platform::gdi
