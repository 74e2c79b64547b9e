#include "platform/gdi/band_output_dev.h"

#include <GfxState.h>
#include <Stream.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_paint.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi {
namespace {

// Points far outside any page are held to this many pixels, so that their
// 28.4 form fits a LONG; the engine cuts them to the surface anyway.
constexpr double kMaxCoordinate = 1 << 24;

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN on both sides

FIX to_fix(double v) {
  v = std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
  return static_cast<FIX>(std::lround(v * 16));
}

// The path of the state in device coordinates; false when memory is short or
// the path is empty.
bool make_path(GfxState* state, EngPath* out) {
  const GfxPath* path = state->getPath();
  bool any = false;
  for (int i = 0; i < path->getNumSubpaths(); ++i) {
    const GfxSubpath* sub = path->getSubpath(i);
    int n = sub->getNumPoints();
    if (n < 1) continue;
    auto point = [&](int k) {
      double x, y;
      state->transform(sub->getX(k), sub->getY(k), &x, &y);
      return POINTFIX{to_fix(x), to_fix(y)};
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
  return any;
}

ULONG rgb_of(const GfxRGB& c) {
  return ULONG(colToByte(c.r)) | ULONG(colToByte(c.g)) << 8 | ULONG(colToByte(c.b)) << 16;
}

}  // namespace

BandOutputDev::BandOutputDev(SURFOBJ* surface, HPALETTE palette)
    : surface_(surface), palette_(palette) {}

void BandOutputDev::fill(GfxState* state) { fill_path(state, FP_WINDINGMODE); }
void BandOutputDev::eoFill(GfxState* state) { fill_path(state, FP_ALTERNATEMODE); }

namespace {

// The device colour of an 0x00BBGGRR colour.
ULONG device_colour(HPALETTE palette, ULONG rgb) {
  if (palette == nullptr) return rgb;
  auto p = find_palette(palette);
  return p ? p->from_rgb(rgb) : rgb;
}

// The clip of the state cut to the band; null when
// nothing of the band is left.
std::unique_ptr<EngClip> band_clip(GfxState* state, SIZEL band) {
  double x0, y0, x1, y1;
  state->getClipBBox(&x0, &y0, &x1, &y1);
  auto edge = [](double v) {
    return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -kMaxCoordinate, kMaxCoordinate));
  };
  RECTL r{std::max(edge(x0), LONG{0}), std::max(edge(y0), LONG{0}),
          std::min(edge(x1), LONG(band.cx)), std::min(edge(y1), LONG(band.cy))};
  if (r.left >= r.right || r.top >= r.bottom) return nullptr;
  return EngClip::create({r});
}

// The pen of the state in device pixels: geometric when wider than a pixel,
// else a cosmetic hairline.
LINEATTRS line_attributes(GfxState* state) {
  LINEATTRS la{};
  double width = state->getTransformedLineWidth();
  if (!(width > 1.0)) {
    la.elWidth.l = 1;
    return la;
  }
  la.fl = LA_GEOMETRIC;
  la.elWidth.e = static_cast<FLOATL>(std::min(width, kMaxCoordinate));
  la.eMiterLimit = static_cast<FLOATL>(std::clamp(state->getMiterLimit(), 1.0, 1000.0));
  constexpr ULONG kJoins[] = {JOIN_MITER, JOIN_ROUND, JOIN_BEVEL};
  constexpr ULONG kCaps[] = {ENDCAP_BUTT, ENDCAP_ROUND, ENDCAP_SQUARE};
  la.iJoin = kJoins[std::clamp(state->getLineJoin(), 0, 2)];
  la.iEndCap = kCaps[std::clamp(state->getLineCap(), 0, 2)];
  return la;
}

}  // namespace

template <typename Draw>
void BandOutputDev::draw(GfxState* state, const GfxRGB& rgb, Draw&& call) {
  auto clip = band_clip(state, surface_->sizlBitmap);
  if (!clip) return;
  EngPath path;
  if (!make_path(state, &path)) return;
  auto brush = EngBrush::create_solid(device_colour(palette_, rgb_of(rgb)));
  if (!brush) {
    ok_ = false;
    return;
  }
  ++calls_;
  if (!call(&path, clip.get(), brush.get())) ok_ = false;
}

void BandOutputDev::fill_path(GfxState* state, FLONG mode) {
  GfxRGB rgb;
  state->getFillRGB(&rgb);
  draw(state, rgb, [&](PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush) {
    POINTL origin{0, 0};
    if (auto f = hooked<PFN_DrvFillPath>(surface_, HOOK_FILLPATH, INDEX_DrvFillPath)) {
      HookCall call(INDEX_DrvFillPath);
      // A driver may answer that the engine should draw the path.
      if (f(surface_, path, clip, brush, &origin, kCopyPen, mode)) return true;
    }
    return EngFillPath(surface_, path, clip, brush, &origin, kCopyPen, mode) != FALSE;
  });
}

void BandOutputDev::stroke(GfxState* state) {
  GfxRGB rgb;
  state->getStrokeRGB(&rgb);
  LINEATTRS la = line_attributes(state);
  draw(state, rgb, [&](PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush) {
    POINTL origin{0, 0};
    if (auto f = hooked<PFN_DrvStrokePath>(surface_, HOOK_STROKEPATH, INDEX_DrvStrokePath)) {
      HookCall call(INDEX_DrvStrokePath);
      if (f(surface_, path, clip, nullptr, brush, &origin, &la, kCopyPen)) return true;
    }
    return EngStrokePath(surface_, path, clip, nullptr, brush, &origin, &la, kCopyPen) != FALSE;
  });
}

namespace {

// Largest image the host decodes, in bytes of its 24-bit bitmap.
constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

struct BitmapHandle {
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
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

}  // namespace

void BandOutputDev::drawImage(GfxState* state, Object*, Stream* str, int width, int height,
                              GfxImageColorMap* colour_map, bool interpolate,
                              const int* mask_colours, bool inline_image) {
  const double* m = state->getCTM();
  // Turned and slanted images are left out for now.
  bool upright = std::abs(m[1]) < 1e-9 && std::abs(m[2]) < 1e-9;
  std::uint64_t row_bytes = padded_row_bytes(std::uint64_t(width > 0 ? width : 0), BMF_24BPP);
  if (!upright || width <= 0 || height <= 0 || colour_map == nullptr || !colour_map->isOk() ||
      row_bytes == 0 || row_bytes * std::uint64_t(height) > kMaxImageBytes) {
    // Skips the image's data.
    OutputDev::drawImage(state, nullptr, str, width, height, colour_map, interpolate, mask_colours,
                         inline_image);
    return;
  }
  auto clip = band_clip(state, surface_->sizlBitmap);
  if (!clip) return;
  auto edge = [](double v) {
    return static_cast<LONG>(std::clamp(std::floor(v + 0.5), -kMaxCoordinate, kMaxCoordinate));
  };
  // Image row 0 lies at the top of the unit square, y = 1.
  RECTL target{edge(m[4]), edge(m[3] + m[5]), edge(m[0] + m[4]), edge(m[5])};
  if (target.left == target.right || target.top == target.bottom) return;

  BitmapHandle bitmap;
  bitmap.surface = reinterpret_cast<HSURF>(
      EngCreateBitmap(SIZEL{width, height}, LONG(row_bytes), BMF_24BPP, BMF_TOPDOWN, nullptr));
  bitmap.so = bitmap.surface != nullptr ? EngLockSurface(bitmap.surface) : nullptr;
  PaletteHandle palette{EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0)};
  if (bitmap.so == nullptr || palette.palette == nullptr) {
    ok_ = false;
    return;
  }
  ImageStream image(str, width, colour_map->getNumPixelComps(), colour_map->getBits());
  image.reset();
  for (int y = 0; y < height; ++y) {
    BYTE* row = static_cast<BYTE*>(bitmap.so->pvScan0) + std::ptrdiff_t(y) * bitmap.so->lDelta;
    const unsigned char* line = image.getLine();
    if (line == nullptr) break;  // the rest of a cut-short image stays black
    for (int x = 0; x < width; ++x) {
      GfxRGB rgb;
      colour_map->getRGB(line + std::size_t(x) * colour_map->getNumPixelComps(), &rgb);
      row[3 * x] = colToByte(rgb.b);
      row[3 * x + 1] = colToByte(rgb.g);
      row[3 * x + 2] = colToByte(rgb.r);
    }
  }
  image.close();
  auto xlate = EngXlate::create(palette.palette, palette_);
  if (!xlate) {
    ok_ = false;
    return;
  }
  RECTL source{0, 0, width, height};
  POINTL origin = page_origin_;
  ++calls_;
  if (auto f = hooked<PFN_DrvStretchBlt>(surface_, HOOK_STRETCHBLT, INDEX_DrvStretchBlt)) {
    HookCall call(INDEX_DrvStretchBlt);
    if (f(surface_, bitmap.so, nullptr, clip.get(), xlate.get(), nullptr, &origin, &target, &source,
          nullptr, HALFTONE))
      return;
  }
  if (!EngStretchBlt(surface_, bitmap.so, nullptr, clip.get(), xlate.get(), nullptr, &origin,
                     &target, &source, nullptr, HALFTONE))
    ok_ = false;
}

}  // namespace platform::gdi
