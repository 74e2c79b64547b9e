#include "platform/gdi/band_output_dev.h"

#include <GfxFont.h>
#include <GfxState.h>
#include <Stream.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_halftone.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_region.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/eng_text.h"
#include "platform/gdi/eng_xform.h"
#include "platform/gdi/pdf_image.h"
#include "platform/gdi/pdf_shading.h"

namespace platform::gdi {
namespace {

// Points far outside any page are held to this many pixels (eng_path.h).
constexpr double kMaxCoordinate = kMaxPathPixels;
// Most dash elements taken from a pen; a longer array is drawn solid.
constexpr std::size_t kMaxDashes = 64;

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN on both sides
// Rows of a shading drawn as one picture (a multiple of its blocks' side).
constexpr LONG kShadeRows = 64;
static_assert(kShadeRows % kShadingCell == 0);

LONG to_pixel(double v) {
  return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -kMaxCoordinate, kMaxCoordinate));
}

// The path of the state in device coordinates; false when memory is short or
// the path is empty. `bounds` (may be null) receives the box of its points
// in pixels, which holds its curves too.
bool make_path(GfxState* state, EngPath* out, RECTL* bounds = nullptr) {
  const GfxPath* path = state->getPath();
  bool any = false;
  FIX left = std::numeric_limits<FIX>::max(), top = left;
  FIX right = std::numeric_limits<FIX>::min(), bottom = right;
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath* sub = path->getSubpath(i);
    int n = sub->getNumPoints();
    if (n < 1) continue;
    auto point = [&](int k) {
      double x, y;
      state->transform(sub->getX(k), sub->getY(k), &x, &y);
      POINTFIX p{fix_of_pixels(x), fix_of_pixels(y)};
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
      return p;
    };
    if (!out->move_to(point(0))) return false;
    for (int k = 1; k < n;) {
      if (sub->getCurve(k) && k + 2 < n) {
        POINTFIX c[3] = {point(k), point(k + 1), point(k + 2)};
        if (!out->beziers_to(c, 3)) return false;
        k += 3;
      } else {
        POINTFIX p = point(k);
        if (!out->lines_to(&p, 1)) return false;
        ++k;
      }
    }
    if (sub->isClosed() && !out->close_figure()) return false;
    any = true;
  }
  if (any && bounds != nullptr)
    *bounds = RECTL{(left >> 4) - 1, (top >> 4) - 1, (right >> 4) + 2, (bottom >> 4) + 2};
  return any;
}

ULONG rgb_of(const GfxRGB& c) {
  return ULONG(colToByte(c.r)) | ULONG(colToByte(c.g)) << 8 | ULONG(colToByte(c.b)) << 16;
}

// The device colour of an 0x00BBGGRR colour.
ULONG device_colour(HPALETTE palette, ULONG rgb) {
  if (palette == nullptr) return rgb;
  auto p = find_palette(palette);
  return p ? p->from_rgb(rgb) : rgb;
}

// The pen of the state in device pixels: geometric when wider than a pixel
// or dashed, else a cosmetic hairline. The dashes go to `style`.
LINEATTRS line_attributes(GfxState* state, std::vector<FLOAT_LONG>* style) {
  LINEATTRS la{};
  double width = state->getTransformedLineWidth();
  double start = 0;
  const std::vector<double>& dash = state->getLineDash(&start);
  double total = 0;
  bool dashed = !dash.empty() && dash.size() <= kMaxDashes;
  for (double d : dash) {
    dashed = dashed && d >= 0 && std::isfinite(d);
    total += state->transformWidth(d);
  }
  // Dashes of less than a pixel a period print as a solid line.
  dashed = dashed && total >= 1.0;
  if (!(width > 1.0) && !dashed) {
    la.elWidth.l = 1;
    return la;
  }
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = static_cast<FLOATL>(std::clamp(width, 1.0, kMaxCoordinate));
  la.eMiterLimit = static_cast<FLOATL>(std::clamp(state->getMiterLimit(), 1.0, 1000.0));
  constexpr ULONG kJoins[] = {JOIN_MITER, JOIN_ROUND, JOIN_BEVEL};
  constexpr ULONG kCaps[] = {ENDCAP_BUTT, ENDCAP_ROUND, ENDCAP_SQUARE};
  la.iJoin = kJoins[std::clamp(state->getLineJoin(), 0, 2)];
  la.iEndCap = kCaps[std::clamp(state->getLineCap(), 0, 2)];
  if (dashed) {
    style->clear();
    for (double d : dash) {
      FLOAT_LONG e{};
      e.e = static_cast<FLOATL>(std::min(state->transformWidth(d), kMaxCoordinate));
      style->push_back(e);
    }
    la.fl |= LA_STYLED;
    la.cstyle = ULONG(style->size());
    la.pstyle = style->data();
    la.elStyleState.e = static_cast<FLOATL>(
        std::fmod(std::clamp(state->transformWidth(start), 0.0, kMaxCoordinate), total));
  }
  return la;
}

struct BitmapHandle {
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  // `memory` (may be null: the engine's own, zeroed) holds the pixels,
  // grown to fit; what it held before is left as it was.
  bool create(SIZEL size, ULONG format, std::vector<BYTE>* memory = nullptr) {
    std::uint64_t row = padded_row_bytes(std::uint64_t(size.cx), format);
    if (size.cx <= 0 || size.cy <= 0 || row == 0 || row * std::uint64_t(size.cy) > kMaxImageBytes)
      return false;
    void* bits = nullptr;
    if (memory != nullptr) {
      const std::size_t bytes = std::size_t(row * std::uint64_t(size.cy));
      try {
        if (memory->size() < bytes) memory->resize(bytes);
      } catch (...) {
        return false;
      }
      bits = memory->data();
    }
    surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, LONG(row), format, BMF_TOPDOWN, bits));
    so = surface != nullptr ? EngLockSurface(surface) : nullptr;
    return so != nullptr;
  }
  BYTE* row(LONG y) const {
    return static_cast<BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
  }
  ~BitmapHandle() {
    if (so != nullptr) EngUnlockSurface(so);
    if (surface != nullptr) EngDeleteSurface(surface);
  }
};

struct PaletteHandle {
  HPALETTE palette = nullptr;
  ~PaletteHandle() {
    if (palette != nullptr) EngDeletePalette(palette);
  }
};

// The region of the unit square under the state's transform, within `clip`.
bool outline_bands(GfxState* state, const std::vector<RECTL>& clip, std::vector<RECTL>* out) {
  const double* m = state->getCTM();
  EngPath path;
  POINTFIX corner[4];
  for (int k = 0; k < 4; ++k) {
    double u = (k == 1 || k == 2) ? 1 : 0, v = k >= 2 ? 1 : 0;
    corner[k] = POINTFIX{fix_of_pixels(m[0] * u + m[2] * v + m[4]),
                         fix_of_pixels(m[1] * u + m[3] * v + m[5])};
  }
  if (!path.move_to(corner[0]) || !path.lines_to(corner + 1, 3) || !path.close_figure())
    return false;
  return fill_path_region(&path, FP_WINDINGMODE, clip, bounds_of(clip), out);
}

}  // namespace

BandOutputDev::BandOutputDev(SURFOBJ* surface, HPALETTE palette, PdfFonts* fonts,
                             std::vector<std::string>* problems)
    : surface_(surface), palette_(palette), fonts_(fonts), problems_(problems) {
  band_.push_back(RECTL{0, 0, surface->sizlBitmap.cx, surface->sizlBitmap.cy});
}

BandOutputDev::~BandOutputDev() = default;

void BandOutputDev::note(const std::string& problem) {
  if (left_out_++ == 0) first_left_out_ = problem;
  if (problems_ != nullptr &&
      std::find(problems_->begin(), problems_->end(), problem) == problems_->end())
    problems_->push_back(problem);
}

void BandOutputDev::set_halftone(ULONG format, ULONG pattern_code) {
  halftone_brushes_ = format == HT_FORMAT_1BPP;
  // A driver realises brushes as 8 × 8 patterns: a matrix whose side does
  // not divide 8 gives way to the 8 × 8 one (code 7).
  const ULONG side = halftone_pattern_side(pattern_code);
  pattern_code_ = side <= 8 && 8 % side == 0 ? pattern_code : 7;
  tone_.reset();
  brushes_.clear();
}

EngBrush* BandOutputDev::brush_of(ULONG rgb) {
  auto at = brushes_.find(rgb);
  if (at != brushes_.end()) return at->second.get();
  // A colour the device's palette holds as it is (any colour of a PAL_BGR
  // palette, black and white of a two-entry one) is a device colour: it
  // goes as a solid brush, and the device applies its own rules to it (a
  // grey halftoned or printed solid as its settings say). Only a colour the
  // palette lacks is halftoned here, on a device whose halftone output is
  // 1-bit; on another it becomes the nearest device colour.
  const std::shared_ptr<const EngPalette> palette =
      palette_ != nullptr ? find_palette(palette_) : nullptr;
  const bool held = !palette || palette->to_rgb(palette->from_rgb(rgb)) == (rgb & 0xFFFFFF);
  std::unique_ptr<EngBrush> brush;
  if (!held && halftone_brushes_) {
    if (!tone_) {
      auto device = device_of(surface_);
      tone_ = Halftone::create(HT_FORMAT_1BPP, pattern_code_, nullptr, POINTL{0, 0},
                               device ? &device->gdi_info().ciDevice : nullptr);
      if (!tone_) return nullptr;
    }
    const BYTE dark = tone_->darkness_of(rgb);
    if (dark != 0 && dark != 255) {
      brush = EngBrush::create_halftone(dark, pattern_code_, device_colour(palette_, 0x000000),
                                        device_colour(palette_, 0xFFFFFF));
      // A pattern brush is realized by the surface's driver when it asks
      // for it (BRUSHOBJ_pvGetRbrush), as GDI does for a device that draws
      // itself.
      auto device = device_of(surface_);
      if (brush && device)
        brush->set_target(surface_,
                          device->driver().function_as<PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush));
      if (!brush) return nullptr;
    }
  }
  if (!brush) brush = EngBrush::create_solid(device_colour(palette_, rgb));
  if (!brush) return nullptr;
  EngBrush* made = brush.get();
  try {
    brushes_.emplace(rgb, std::move(brush));
  } catch (...) {
    return nullptr;
  }
  return made;
}

void BandOutputDev::startPage(int, GfxState*, XRef* xref) {
  xref_ = xref;
  clip_.reset();
  saved_clips_.clear();
  run_font_ = nullptr;
}

void BandOutputDev::saveState(GfxState*) { saved_clips_.push_back(clip_); }

void BandOutputDev::restoreState(GfxState*) {
  if (saved_clips_.empty()) return;
  clip_ = std::move(saved_clips_.back());
  saved_clips_.pop_back();
}

const BandOutputDev::Bands& BandOutputDev::clip_bands() const { return clip_ ? *clip_ : band_; }

void BandOutputDev::clip(GfxState* state) { clip_path(state, FP_WINDINGMODE); }
void BandOutputDev::eoClip(GfxState* state) { clip_path(state, FP_ALTERNATEMODE); }

void BandOutputDev::clip_path(GfxState* state, FLONG mode) {
  auto next = std::make_shared<Bands>();
  EngPath path;
  const Bands& now = clip_bands();
  if (!now.empty() && make_path(state, &path) &&
      !fill_path_region(&path, mode, now, bounds_of(now), next.get())) {
    // A clip too intricate to keep: its bounds stand for it.
    note("a clip path has too many pieces; its bounding box is used");
    double x0, y0, x1, y1;
    state->getClipBBox(&x0, &y0, &x1, &y1);
    RECTL box{to_pixel(x0), to_pixel(y0), to_pixel(x1), to_pixel(y1)};
    *next = intersect_bands(now, Bands{intersect_rect(box, band_[0])});
  }
  clip_ = std::move(next);
}

void BandOutputDev::fill(GfxState* state) { fill_path(state, FP_WINDINGMODE); }
void BandOutputDev::eoFill(GfxState* state) { fill_path(state, FP_ALTERNATEMODE); }

template <typename Draw>
void BandOutputDev::draw(GfxState* state, ULONG rgb, LONG reach, Draw&& call) {
  if (clip_bands().empty()) return;
  EngPath path;
  RECTL box;
  if (!make_path(state, &path, &box)) return;
  // Curves flattened for the device reach past the band by the line width,
  // so that wide strokes keep their curve up to the band's edges.
  const LONG flat_reach =
      2 + static_cast<LONG>(std::min(std::ceil(state->getTransformedLineWidth()), double(1 << 20)));
  draw_path(&path, box, reach, flat_reach, rgb, call);
}

template <typename Draw>
void BandOutputDev::draw_path(EngPath* path, const RECTL& box, LONG reach, LONG flat_reach,
                              ULONG rgb, Draw&& call) {
  const Bands& region = clip_bands();
  if (region.empty()) return;
  // A path whose points, widened by what its drawing reaches past them,
  // miss the band's clip draws nothing here: the page is played once a band.
  const RECTL window = bounds_of(region);
  if (std::int64_t(box.right) + reach <= window.left ||
      std::int64_t(box.left) - reach >= window.right ||
      std::int64_t(box.bottom) + reach <= window.top ||
      std::int64_t(box.top) - reach >= window.bottom)
    return;
  auto clip = EngClip::create(region);
  if (!clip) return;
  EngBrush* brush = brush_of(rgb);
  if (brush == nullptr) {
    ok_ = false;
    return;
  }
  ++calls_;
  take_path_refusal();
  // A device that does not take Bézier curves (no GCAPS_BEZIERS) gets its
  // paths flattened to lines, as GDI hands them; the engine's own drawing
  // flattens either way.
  auto device = device_of(surface_);
  if ((path->fl & PO_BEZIERS) != 0 && device &&
      (device->dev_info().flGraphicsCaps & GCAPS_BEZIERS) == 0) {
    const RECTL flat_window{-flat_reach, -flat_reach, surface_->sizlBitmap.cx + flat_reach,
                            surface_->sizlBitmap.cy + flat_reach};
    EngPath lines;
    if (!flatten_to_lines(path, flat_window, &lines)) {
      note("a curve has too many points to be drawn; it is left out");
      return;
    }
    drawn(call(&lines, clip.get(), brush));
    return;
  }
  drawn(call(path, clip.get(), brush));
}

void BandOutputDev::drawn(bool done) {
  // A path the engine refused for one of its limits is left out and told
  // why; any other failed call fails the band.
  const char* refused = take_path_refusal();
  if (done) return;
  if (refused != nullptr) {
    note(std::string("a path cannot be drawn: ") + refused + "; it is left out");
  } else {
    ok_ = false;
  }
}

bool BandOutputDev::fill_with(PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, FLONG mode) {
  POINTL origin = page_origin_;
  if (auto f = hooked<PFN_DrvFillPath>(surface_, HOOK_FILLPATH, INDEX_DrvFillPath)) {
    HookCall call(INDEX_DrvFillPath);
    // A driver may answer that the engine should draw the path.
    if (f(surface_, path, clip, brush, &origin, kCopyPen, mode)) return true;
  }
  return EngFillPath(surface_, path, clip, brush, &origin, kCopyPen, mode) != FALSE;
}

void BandOutputDev::fill_path(GfxState* state, FLONG mode) {
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  draw(state, rgb_of(rgb), 0, [&](PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush) {
    return fill_with(path, clip, brush, mode);
  });
}

void BandOutputDev::stroke(GfxState* state) {
  GfxRGB rgb;
  state->getStrokeRGB(&rgb);
  std::vector<FLOAT_LONG> style;
  LINEATTRS la = line_attributes(state, &style);
  const FLOAT_LONG style_start = la.elStyleState;
  // The line attributes are in device units already: a wide line's
  // transform is the identity, which a driver that strokes geometric lines
  // itself asks for.
  auto xform = EngXform::create(XFORML{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f});
  // A stroke reaches past its points by half its width, a miter join by the
  // miter limit times that, a square cap by the half-width's diagonal.
  const double half = ((la.fl & LA_GEOMETRIC) != 0 ? std::max(1.0, double(la.elWidth.e)) : 1.0) / 2;
  const LONG reach =
      LONG(std::min(std::ceil(half * std::max(1.5, double(la.eMiterLimit))) + 2, double(1 << 20)));
  draw(state, rgb_of(rgb), reach, [&](PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush) {
    POINTL origin = page_origin_;
    // A wide line goes to a device's DrvStrokePath only when it strokes
    // geometric wide lines itself (GCAPS_GEOMETRICWIDE); otherwise the
    // engine widens it, with its caps and joins, and fills the outline.
    auto device = device_of(surface_);
    const bool device_widens = (la.fl & LA_GEOMETRIC) == 0 || !device ||
                               (device->dev_info().flGraphicsCaps & GCAPS_GEOMETRICWIDE) != 0;
    auto f = device_widens
                 ? hooked<PFN_DrvStrokePath>(surface_, HOOK_STROKEPATH, INDEX_DrvStrokePath)
                 : nullptr;
    if (f) {
      HookCall call(INDEX_DrvStrokePath);
      if (f(surface_, path, clip, xform.get(), brush, &origin, &la, kCopyPen)) return true;
      la.elStyleState = style_start;
    }
    return EngStrokePath(surface_, path, clip, xform.get(), brush, &origin, &la, kCopyPen) != FALSE;
  });
}

// ---- Text --------------------------------------------------------------------

void BandOutputDev::beginString(GfxState* state, const GooString*) {
  run_glyphs_.clear();
  run_text_.clear();
  run_positions_.clear();
  run_font_ = nullptr;
  // Invisible text (render modes 3 and 7) draws nothing.
  if (fonts_ == nullptr || (state->getRender() & 3) == 3) return;
  const std::shared_ptr<GfxFont>& font = state->getFont();
  if (!font || font->getType() == fontType3) return;
  run_font_ = fonts_->select(state, xref_);
  const std::optional<std::string>& name = font->getName();
  if (run_font_ == nullptr && left_out_++ == 0) {
    first_left_out_ =
        "text in the font " + (name ? *name : std::string("(unnamed)")) + " cannot be drawn";
  }
  // Text of a damaged font file is drawn as far as the file goes, and told.
  if (run_font_ != nullptr && PdfFonts::damaged(run_font_)) {
    note("text in the font " + (name ? *name : std::string("(unnamed)")) +
         " may be missing or wrong: its embedded font file is damaged (its compressed stream "
         "does not decode whole)");
  }
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  run_colour_ = rgb_of(rgb);
}

void BandOutputDev::drawChar(GfxState* state, double x, double y, double, double, double origin_x,
                             double origin_y, CharCode code, int, const Unicode* u, int u_len) {
  if (run_font_ == nullptr) return;
  HGLYPH glyph = PdfFonts::glyph_of(run_font_, code);
  if (glyph == 0) return;
  double px, py;
  state->transform(x - origin_x, y - origin_y, &px, &py);
  EngFont* font = PdfFonts::font_of(run_font_);
  GLYPHDATA* data = font != nullptr ? font->glyph_data(glyph) : nullptr;
  if (data == nullptr) {
    // Too large for a glyph bitmap: the glyph is filled as its outline. A
    // glyph the font cannot draw has none and is left out; one whose data
    // FreeType cannot read is told.
    if (!fill_outline(glyph, px, py) && PdfFonts::glyph_fails(run_font_, glyph)) {
      const std::optional<std::string>& name = state->getFont()->getName();
      note("text in the font " + (name ? *name : std::string("(unnamed)")) +
           " cannot be drawn whole: some of its glyphs cannot be read");
    }
    return;
  }
  POINTL at{to_pixel(px), to_pixel(py)};
  const RECTL& ink = data->rclInk;
  if (empty_rect(ink)) return;
  // Glyphs wholly outside the band are left to their own band.
  const RECTL& band = band_[0];
  if (std::int64_t(at.x) + ink.right <= band.left || std::int64_t(at.x) + ink.left >= band.right ||
      std::int64_t(at.y) + ink.bottom <= band.top || std::int64_t(at.y) + ink.top >= band.bottom)
    return;
  run_glyphs_.push_back(glyph);
  run_text_.push_back(u_len > 0 && u[0] <= 0xFFFF ? char16_t(u[0]) : u'\0');
  run_positions_.push_back(at);
  if (run_glyphs_.size() >= 0xFFFF) flush_text();
}

bool BandOutputDev::fill_outline(HGLYPH glyph, double x, double y) {
  if (clip_bands().empty()) return true;
  EngPath path;
  RECTL box;
  FLONG mode = FP_WINDINGMODE;
  if (!PdfFonts::outline_of(run_font_, glyph, x, y, &path, &box, &mode)) return false;
  draw_path(&path, box, 0, 2, run_colour_, [&](PATHOBJ* p, CLIPOBJ* clip, BRUSHOBJ* brush) {
    return fill_with(p, clip, brush, mode);
  });
  return true;
}

void BandOutputDev::endString(GfxState*) {
  flush_text();
  run_font_ = nullptr;
}

void BandOutputDev::flush_text() {
  if (run_glyphs_.empty()) return;
  EngFont* font = PdfFonts::font_of(run_font_);
  auto string = EngString::create_placed(font, run_glyphs_, run_text_, run_positions_, kShortRun);
  run_glyphs_.clear();
  run_text_.clear();
  run_positions_.clear();
  const Bands& region = clip_bands();
  if (region.empty()) return;
  auto clip = EngClip::create(region);
  auto f = hooked<PFN_DrvTextOut>(surface_, HOOK_TEXTOUT, INDEX_DrvTextOut);
  EngBrush* brush = brush_of(run_colour_);
  if (!string || !clip || brush == nullptr) {
    ok_ = false;
    return;
  }
  ++calls_;
  POINTL origin = page_origin_;
  BOOL done;
  if (f) {
    HookCall call(INDEX_DrvTextOut);
    done = f(surface_, string.get(), font, clip.get(), nullptr, nullptr, brush, nullptr, &origin,
             kCopyPen);
  } else {
    done = EngTextOut(surface_, string.get(), font, clip.get(), nullptr, nullptr, brush, nullptr,
                      &origin, kCopyPen);
  }
  if (!done) ok_ = false;
}

// ---- Shadings ----------------------------------------------------------------

template <typename Shading>
bool BandOutputDev::shade(GfxState* state, Shading* shading) {
  const Bands& region = clip_bands();
  if (region.empty()) return true;
  auto painter = ShadingPainter::create(state, shading);
  if (!painter) return false;
  const RECTL window = bounds_of(region);
  constexpr LONG n = kShadingCell;
  const LONG columns = (window.right - window.left + n - 1) / n;
  // The window in slices of rows, one picture each (a pixel a block,
  // stretched onto the blocks), its pixels in memory kept for the page.
  ShadingPainter::Runs runs;
  std::vector<RowSpan> painted;
  for (LONG top = window.top; top < window.bottom; top += kShadeRows) {
    const LONG bottom = std::min(window.bottom, top + kShadeRows);
    const LONG rows = (bottom - top + n - 1) / n;
    BitmapHandle bitmap;
    if (!bitmap.create(SIZEL{columns, rows}, BMF_24BPP, &shade_pixels_)) {
      // Too wide for a picture: poppler draws it, unless part is drawn.
      if (top == window.top) return false;
      ok_ = false;
      return true;
    }
    painted.clear();
    for (LONG j = 0; j < rows; ++j) {
      if (!painter->blocks(POINTL{window.left, top}, j, columns, bitmap.row(j), &runs)) {
        ok_ = false;
        return true;
      }
      try {
        for (LONG y = top + j * n; y < std::min(bottom, top + (j + 1) * n); ++y)
          for (const auto& [first, end] : runs)
            painted.push_back(
                RowSpan{y, window.left + first * n, std::min(window.right, window.left + end * n)});
      } catch (...) {
        ok_ = false;
        return true;
      }
    }
    Bands cut;
    if (!bands_of_spans(std::move(painted), &cut)) {
      ok_ = false;
      return true;
    }
    const Bands shown = intersect_bands(region, cut);
    if (shown.empty()) continue;
    auto clip = EngClip::create(shown);
    const RECTL target{window.left, top, window.left + columns * n, top + rows * n};
    if (!clip || !put_bitmap(bitmap.so, target, clip.get(), false)) {
      ok_ = false;
      return true;
    }
  }
  return true;
}

bool BandOutputDev::functionShadedFill(GfxState* state, GfxFunctionShading* shading) {
  return shade(state, shading);
}

bool BandOutputDev::axialShadedFill(GfxState* state, GfxAxialShading* shading, double, double) {
  return shade(state, shading);
}

bool BandOutputDev::radialShadedFill(GfxState* state, GfxRadialShading* shading, double, double) {
  return shade(state, shading);
}

// ---- Pictures ----------------------------------------------------------------

bool BandOutputDev::put_bitmap(SURFOBJ* bitmap, const RECTL& target, CLIPOBJ* clip, bool bilevel) {
  PaletteHandle palette{EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0)};
  if (palette.palette == nullptr) return false;
  auto xlate = EngXlate::create(palette.palette, palette_);
  if (!xlate) return false;
  RECTL dst = target;
  RECTL source{0, 0, bitmap->sizlBitmap.cx, bitmap->sizlBitmap.cy};
  POINTL origin = page_origin_;
  ++calls_;
  bool one_to_one = dst.right - dst.left == source.right && dst.bottom - dst.top == source.bottom;
  bool device_colour_format = surface_->iBitmapFormat == BMF_24BPP;
  if (one_to_one && (bilevel || device_colour_format)) {
    POINTL zero{0, 0};
    if (auto f = hooked<PFN_DrvBitBlt>(surface_, HOOK_BITBLT, INDEX_DrvBitBlt)) {
      HookCall call(INDEX_DrvBitBlt);
      if (f(surface_, bitmap, nullptr, clip, xlate.get(), &dst, &zero, nullptr, nullptr, &origin,
            kRopSrcCopy))
        return true;
      return false;
    }
    return EngBitBlt(surface_, bitmap, nullptr, clip, xlate.get(), &dst, &zero, nullptr, nullptr,
                     nullptr, kRopSrcCopy) != FALSE;
  }
  if (auto f = hooked<PFN_DrvStretchBlt>(surface_, HOOK_STRETCHBLT, INDEX_DrvStretchBlt)) {
    HookCall call(INDEX_DrvStretchBlt);
    if (f(surface_, bitmap, nullptr, clip, xlate.get(), nullptr, &origin, &dst, &source, nullptr,
          HALFTONE))
      return true;
  }
  return EngStretchBlt(surface_, bitmap, nullptr, clip, xlate.get(), nullptr, &origin, &dst,
                       &source, nullptr, HALFTONE) != FALSE;
}

bool BandOutputDev::put_picture(BYTE* pixels, LONG width, LONG height, LONG row_bytes, POINTL at) {
  if (width <= 0 || height <= 0 || row_bytes < width * 3 || row_bytes % 4 != 0) return false;
  const RECTL target{at.x, at.y, at.x + width, at.y + height};
  const RECTL shown = intersect_rect(target, band_.front());
  if (empty_rect(shown)) return true;
  HSURF surface = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{width, height}, row_bytes, BMF_24BPP, BMF_TOPDOWN, pixels));
  BitmapHandle bitmap;
  bitmap.surface = surface;
  bitmap.so = surface != nullptr ? EngLockSurface(surface) : nullptr;
  auto clip = EngClip::create(Bands{shown});
  if (bitmap.so == nullptr || !clip || !put_bitmap(bitmap.so, target, clip.get(), false)) {
    ok_ = false;
    return false;
  }
  return true;
}

void BandOutputDev::drawImage(GfxState* state, Object* ref, Stream* str, int width, int height,
                              GfxImageColorMap* colour_map, bool interpolate,
                              const int* mask_colours, bool inline_image) {
  draw_picture(state, str, width, height, colour_map, mask_colours, nullptr, nullptr, inline_image,
               interpolate);
  (void)ref;
}

void BandOutputDev::drawMaskedImage(GfxState* state, Object*, Stream* str, int width, int height,
                                    GfxImageColorMap* colour_map, bool interpolate,
                                    Stream* mask_str, int mask_width, int mask_height,
                                    bool mask_invert, bool) {
  draw_with_mask(state, str, width, height, colour_map, interpolate, mask_width, mask_height,
                 [&](std::vector<BYTE>* visible) {
                   return read_stencil(mask_str, mask_width, mask_height, mask_invert, visible);
                 });
}

void BandOutputDev::drawSoftMaskedImage(GfxState* state, Object*, Stream* str, int width,
                                        int height, GfxImageColorMap* colour_map, bool interpolate,
                                        Stream* mask_str, int mask_width, int mask_height,
                                        GfxImageColorMap* mask_colour_map, bool) {
  draw_with_mask(state, str, width, height, colour_map, interpolate, mask_width, mask_height,
                 [&](std::vector<BYTE>* visible) {
                   return read_soft_mask(mask_str, mask_width, mask_height, mask_colour_map,
                                         visible);
                 });
}

void BandOutputDev::draw_with_mask(GfxState* state, Stream* str, int width, int height,
                                   GfxImageColorMap* colour_map, bool interpolate, int mask_width,
                                   int mask_height,
                                   const std::function<bool(std::vector<BYTE>*)>& read_mask) {
  std::vector<BYTE> visible;
  ImagePlacement placement;
  if (!placement.init(state->getCTM(), mask_width, mask_height) || !read_mask(&visible)) {
    note("an image's mask is too large or misplaced; the image is left out");
    return;
  }
  draw_picture(state, str, width, height, colour_map, nullptr, &visible, &placement, false,
               interpolate);
}

void BandOutputDev::draw_picture(GfxState* state, Stream* str, int width, int height,
                                 GfxImageColorMap* colour_map, const int* mask_colours,
                                 const std::vector<BYTE>* mask,
                                 const ImagePlacement* mask_placement, bool inline_image,
                                 bool interpolate) {
  ImagePlacement placement;
  const Bands& region = clip_bands();
  RECTL window = bounds_of(region);
  bool usable =
      colour_map != nullptr && colour_map->isOk() && placement.init(state->getCTM(), width, height);
  RECTL box = usable ? intersect_rect(placement.bounds(), window) : RECTL{};
  // Reads past the image's data when it is not drawn.
  auto skip = [&] {
    OutputDev::drawImage(state, nullptr, str, width, height, colour_map, interpolate, nullptr,
                         inline_image);
  };
  // An upright picture without a colour key is coloured into its bitmap row
  // by row as it is read, without holding its samples.
  const bool streamed =
      usable && !empty_rect(box) && mask_colours == nullptr && placement.upright();
  std::vector<BYTE> samples;
  if (!streamed && (!usable || empty_rect(box) ||
                    !read_samples(str, width, height, colour_map->getNumPixelComps(),
                                  colour_map->getBits(), &samples))) {
    if (usable && !empty_rect(box)) note("an image is too large; it is left out");
    skip();
    return;
  }
  // The pixels that show: the clip, cut by the mask or the picture's outline.
  std::vector<BYTE> keyed;
  if (mask_colours != nullptr) {
    colour_key(samples, width, height, colour_map->getNumPixelComps(), mask_colours, &keyed);
    mask = &keyed;
    mask_placement = &placement;
  }
  Bands shown;
  bool turned = !placement.upright();
  if (mask != nullptr) {
    Bands cut;
    if (!visible_bands(*mask_placement, *mask, window, &cut)) {
      ok_ = false;
      if (streamed) skip();
      return;
    }
    shown = intersect_bands(region, cut);
  } else if (turned) {
    if (!outline_bands(state, region, &shown)) {
      ok_ = false;
      return;
    }
  } else {
    shown = region;
  }
  auto clip = shown.empty() ? nullptr : EngClip::create(shown);
  if (!clip) {
    if (!shown.empty()) ok_ = false;
    if (streamed) skip();
    return;
  }
  bool bilevel = colour_map->getNumPixelComps() == 1 && colour_map->getBits() == 1;
  BitmapHandle bitmap;
  if (!turned) {
    const double* m = state->getCTM();
    // Image row 0 lies at the top of the unit square, y = 1.
    RECTL target{to_pixel(m[4]), to_pixel(m[3] + m[5]), to_pixel(m[0] + m[4]), to_pixel(m[5])};
    if (target.left == target.right || target.top == target.bottom) {
      if (streamed) skip();
      return;
    }
    if (!bitmap.create(SIZEL{width, height}, BMF_24BPP) ||
        (streamed && !read_colour_rows(str, width, height, colour_map,
                                       std::uint64_t(bitmap.so->lDelta), bitmap.row(0)))) {
      note("an image is too large; it is left out");
      if (streamed) skip();
      return;
    }
    if (!streamed)
      colour_rows(samples, width, height, colour_map, std::uint64_t(bitmap.so->lDelta),
                  bitmap.row(0));
    if (!put_bitmap(bitmap.so, target, clip.get(), bilevel)) ok_ = false;
    return;
  }
  // A turned picture: its pixels resampled onto the device pixels it covers.
  RECTL cover = intersect_rect(box, bounds_of(shown));
  std::vector<BYTE> rgb(std::size_t(width) * height * 3);
  colour_rows(samples, width, height, colour_map, std::uint64_t(width) * 3, rgb.data());
  if (!bitmap.create(SIZEL{cover.right - cover.left, cover.bottom - cover.top}, BMF_24BPP)) {
    note("an image is too large; it is left out");
    return;
  }
  for (LONG y = cover.top; y < cover.bottom; ++y) {
    BYTE* row = bitmap.row(y - cover.top);
    for (LONG x = cover.left; x < cover.right; ++x) {
      int c, r;
      BYTE* px = row + std::size_t(x - cover.left) * 3;
      if (placement.pixel_at(x, y, &c, &r)) {
        std::memcpy(px, rgb.data() + (std::size_t(r) * width + c) * 3, 3);
      } else {
        std::memset(px, 0xFF, 3);
      }
    }
  }
  if (!put_bitmap(bitmap.so, cover, clip.get(), bilevel)) ok_ = false;
}

void BandOutputDev::drawImageMask(GfxState* state, Object* ref, Stream* str, int width, int height,
                                  bool invert, bool interpolate, bool inline_image) {
  ImagePlacement placement;
  const Bands& region = clip_bands();
  RECTL window = bounds_of(region);
  bool usable = placement.init(state->getCTM(), width, height);
  RECTL box = usable ? intersect_rect(placement.bounds(), window) : RECTL{};
  std::vector<BYTE> visible;
  if (!usable || empty_rect(box) || !read_stencil(str, width, height, invert, &visible)) {
    if (usable && !empty_rect(box)) note("a stencil mask is too large; it is left out");
    OutputDev::drawImageMask(state, ref, str, width, height, invert, interpolate, inline_image);
    return;
  }
  // The stencil on the device pixels: 0 (black in the table) where the
  // brush paints, 1 where the target stays.
  BitmapHandle bitmap;
  if (!bitmap.create(SIZEL{box.right - box.left, box.bottom - box.top}, BMF_1BPP)) {
    note("a stencil mask is too large; it is left out");
    return;
  }
  for (LONG y = box.top; y < box.bottom; ++y) {
    BYTE* row = bitmap.row(y - box.top);
    std::memset(row, 0xFF, std::size_t(bitmap.so->lDelta));
    for (LONG x = box.left; x < box.right; ++x) {
      int c, r;
      if (placement.pixel_at(x, y, &c, &r) && visible[std::size_t(r) * width + c] != 0) {
        LONG i = x - box.left;
        row[i / 8] = BYTE(row[i / 8] & ~(0x80 >> (i % 8)));
      }
    }
  }
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  auto clip = EngClip::create(region);
  EngBrush* brush = brush_of(rgb_of(rgb));
  auto table = EngXlate::create_table(
      {device_colour(palette_, 0x000000), device_colour(palette_, 0xFFFFFF)});
  if (!clip || brush == nullptr || !table) {
    ok_ = false;
    return;
  }
  ++calls_;
  RECTL dst = box;
  POINTL zero{0, 0}, origin = page_origin_;
  BOOL done;
  if (auto f = hooked<PFN_DrvBitBlt>(surface_, HOOK_BITBLT, INDEX_DrvBitBlt)) {
    HookCall call(INDEX_DrvBitBlt);
    done = f(surface_, bitmap.so, nullptr, clip.get(), table.get(), &dst, &zero, nullptr, brush,
             &origin, kRopStencil);
  } else {
    done = EngBitBlt(surface_, bitmap.so, nullptr, clip.get(), table.get(), &dst, &zero, nullptr,
                     brush, &origin, kRopStencil);
  }
  if (!done) ok_ = false;
}

}  // namespace platform::gdi
