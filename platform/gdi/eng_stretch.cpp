/*
 * Stretches, shrinks or mirrors a bitmap rectangle onto a surface, with optional mask, clip and
 * halftoning. EngStretchBlt checks and orders the rectangles, settles the visible area and the
 * mode, and hands them to draw as a Stretch. draw covers the area strip by strip: map_axis gives
 * each target column and row its run of source pixels, the strip is filled from those runs, and
 * blt puts it on the target. When halftoning, SourceColours turns source pixels into adjusted
 * colours first, so the caller's translation is used there and not in blt.
 */
#include "platform/gdi/eng_stretch.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_blt_internal.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_halftone.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi {
namespace {

// The ulHTPatternSize of engine bitmaps, which have no GDIINFO: 8 × 8.
constexpr ULONG kDefaultPatternCode = 7;

// For target positions [t0, t1) of a target run of `tn` from `start`, the
// source run [lo, hi) of each within `sn` source pixels from `s0`.
void map_axis(LONG t0, LONG t1, LONG start, LONG tn, LONG s0, LONG sn, bool mirror,
              std::vector<LONG>* lo, std::vector<LONG>* hi) {
  lo->resize(std::size_t(t1 - t0));
  hi->resize(std::size_t(t1 - t0));
  for (LONG t = t0; t < t1; ++t) {
    std::int64_t j = std::int64_t(t) - start;
    // A mirrored axis counts from the far end: with tn 4, position 0 takes run 3. Each run still
    // has lo < hi, but the runs then descend along t.
    if (mirror) j = tn - 1 - j;
    // The product is formed in 64 bits, as j * sn can exceed a LONG. Neighbouring runs meet
    // without gaps when shrinking: 10 source pixels on 4 targets give [0,2), [2,5), [5,7), [7,10).
    std::int64_t a = j * sn / tn, b = (j + 1) * sn / tn;
    // When enlarging, both ends can round to the same pixel, and an empty run would have nothing
    // to read. 2 source pixels on 4 targets give pixels 0, 0, 1, 1; a is below sn, so a + 1 stays
    // within the source.
    if (b <= a) b = a + 1;
    (*lo)[std::size_t(t - t0)] = LONG(s0 + a);
    (*hi)[std::size_t(t - t0)] = LONG(s0 + b);
  }
}

// Source pixels as colours (adjusted primaries), for halftoning.
class SourceColours {
 public:
  // Keeps pointers to ht and to the source palette, so both must outlive this object. Depths up to
  // 8 bits are converted once per pixel value here; deeper pixels are converted as they are read.
  void init(const SURFOBJ* src, XLATEOBJ* xlate, const Halftone& ht) {
    ht_ = &ht;
    bpp_ = bits_per_pixel(src->iBitmapFormat);
    const EngXlate* x = EngXlate::from(xlate);
    palette_ = x != nullptr ? x->source_palette() : nullptr;
    if (bpp_ <= 8) {
      ULONG count = 1u << bpp_;
      for (ULONG v = 0; v < count; ++v) {
        ULONG rgb;  // 0x00BBGGRR
        if (palette_ != nullptr) {
          rgb = palette_->to_rgb(v);
        } else {
          // Without a palette, values spread evenly from black to white: 4-bit value 5 gives 5 *
          // 255 / 15 = 85.
          ULONG g = v * 255 / (count - 1);
          rgb = g | g << 8 | g << 16;
        }
        set_table(v, rgb);
      }
      kind_ = Kind::kTable;
    } else if ((bpp_ == 24 || bpp_ == 32) &&
               (palette_ == nullptr || palette_->mode == PAL_BGR || palette_->mode == PAL_RGB)) {
      // These layouts can be read straight from their bytes without a palette call; with no
      // palette, blue is taken to come first.
      kind_ = palette_ != nullptr && palette_->mode == PAL_RGB ? Kind::kRgbBytes : Kind::kBgrBytes;
    } else {
      // 16-bit pixels end here, as do 24- and 32-bit ones whose palette has another mode.
      kind_ = Kind::kPalette;
    }
  }

  // Darkness of source pixels [x0, x1) of a row.
  void darkness(const BYTE* row, LONG x0, LONG x1, BYTE* out) const {
    // At 8 bits the row byte is itself the table index, so read_pixel is not needed.
    if (kind_ == Kind::kTable && bpp_ == 8) {
      for (LONG x = x0; x < x1; ++x) *out++ = dark_[row[x]];
      return;
    }
    BYTE r, g, b;
    for (LONG x = x0; x < x1; ++x) {
      if (kind_ == Kind::kTable) {
        *out++ = dark_[read_pixel(row, x, bpp_)];
        continue;
      }
      colour(row, x, &r, &g, &b);
      *out++ = ht_->darkness(r, g, b);
    }
  }
  // Adjusted primaries of source pixels [x0, x1), as R, G, B planes.
  void primaries(const BYTE* row, LONG x0, LONG x1, BYTE* r, BYTE* g, BYTE* b) const {
    for (LONG x = x0; x < x1; ++x) colour(row, x, r++, g++, b++);
  }

 private:
  enum class Kind { kTable, kBgrBytes, kRgbBytes, kPalette };
  // Darkness is taken from the adjusted primaries, as in the per-pixel path, so both give the same
  // result for the same colour. ht_ must be set before this runs.
  void set_table(ULONG v, ULONG rgb) {
    BYTE r = ht_->adjust(0, BYTE(rgb)), g = ht_->adjust(1, BYTE(rgb >> 8)),
         b = ht_->adjust(2, BYTE(rgb >> 16));
    rgb_[v][0] = r;
    rgb_[v][1] = g;
    rgb_[v][2] = b;
    dark_[v] = ht_->darkness(r, g, b);
  }
  void colour(const BYTE* row, LONG x, BYTE* r, BYTE* g, BYTE* b) const {
    switch (kind_) {
      case Kind::kTable: {
        ULONG v = read_pixel(row, x, bpp_);
        *r = rgb_[v][0];
        *g = rgb_[v][1];
        *b = rgb_[v][2];
        return;
      }
      case Kind::kBgrBytes:
      case Kind::kRgbBytes: {
        const BYTE* p = row + std::ptrdiff_t(x) * (bpp_ / 8);
        bool bgr = kind_ == Kind::kBgrBytes;
        *r = ht_->adjust(0, bgr ? p[2] : p[0]);
        *g = ht_->adjust(1, p[1]);
        *b = ht_->adjust(2, bgr ? p[0] : p[2]);
        return;
      }
      case Kind::kPalette: {
        ULONG v = read_pixel(row, x, bpp_);
        ULONG rgb;
        if (palette_ != nullptr) {
          rgb = palette_->to_rgb(v);
        } else {  // 16 bits: 5-6-5
          // Each field is scaled to 0..255, rounding down: green 32 gives 32 * 255 / 63 = 129.
          ULONG rr = (v >> 11) & 31, gg = (v >> 5) & 63, bb = v & 31;
          rgb = (rr * 255 / 31) | (gg * 255 / 63) << 8 | (bb * 255 / 31) << 16;
        }
        *r = ht_->adjust(0, BYTE(rgb));
        *g = ht_->adjust(1, BYTE(rgb >> 8));
        *b = ht_->adjust(2, BYTE(rgb >> 16));
        return;
      }
    }
  }

  const Halftone* ht_ = nullptr;
  ULONG bpp_ = 8;
  const EngPalette* palette_ = nullptr;
  Kind kind_ = Kind::kTable;
  // Both tables are indexed by pixel value and filled only for kTable, whose depths of at most 8
  // bits fit in 256 entries.
  BYTE rgb_[256][3] = {};
  BYTE dark_[256] = {};
};

// One stretch call, its geometry settled.
struct Stretch {
  SURFOBJ* dst;
  SURFOBJ* src;
  SURFOBJ* mask;
  CLIPOBJ* clip;
  XLATEOBJ* xlate;
  RECTL dst_rect;  // well ordered
  RECTL src_rect;  // well ordered, within the source
  POINTL mask_pt;
  bool mirror_x, mirror_y;
  ULONG mode;
  const Halftone* ht;  // null unless halftoning
};

// The area must lie within dst_rect, since map_axis counts from that rectangle's edges. On false,
// strips drawn before the failure stay on the target.
bool draw(const Stretch& s, const RECTL& area) {
  const ULONG sbpp = bits_per_pixel(s.src->iBitmapFormat);
  // Without halftoning the strip keeps the source format, so its pixels are still valid input for
  // the caller's translation.
  const ULONG strip_format = s.ht == nullptr                    ? s.src->iBitmapFormat
                             : s.ht->format() == HT_FORMAT_1BPP ? BMF_1BPP
                                                                : BMF_24BPP;
  const LONG width = area.right - area.left, height = area.bottom - area.top;
  const SIZEL strip_dims = strip_size(width, height, strip_format);
  const LONG strip_w = strip_dims.cx, strip_h = strip_dims.cy;

  // The strip's translation into the target: the caller's for source
  // pixels; for 1-bit halftones the table (black, white) of the target,
  // none when that is the 1-bit target's own; none for 24-bit halftones.
  std::unique_ptr<EngXlate> table;
  XLATEOBJ* xlate = s.xlate;
  if (s.ht != nullptr) {
    // Halftoned strips no longer hold source pixel values, so the caller's translation must not be
    // applied to them.
    xlate = nullptr;
    if (s.ht->format() == HT_FORMAT_1BPP) {
      ULONG black, white;
      black_and_white(s.dst, &black, &white);
      if (!(s.dst->iBitmapFormat == BMF_1BPP && black == 0 && white == 1)) {
        table = EngXlate::create_table({black, white});
        if (!table) {
          SetLastError(ERROR_NOT_ENOUGH_MEMORY);
          return false;
        }
        xlate = table.get();
      }
    }
  }
  StripBitmap strip, mask_strip;
  if (!strip.create(strip_dims, strip_format) ||
      (s.mask != nullptr && !mask_strip.create(strip_dims, BMF_1BPP))) {
    return false;
  }
  SourceColours colours;
  if (s.ht != nullptr) colours.init(s.src, s.xlate, *s.ht);

  // Scale comes from the whole rectangles, not from the clipped area, so a partly hidden stretch
  // keeps the same pixel mapping.
  const LONG dw = s.dst_rect.right - s.dst_rect.left, dh = s.dst_rect.bottom - s.dst_rect.top;
  const LONG sw = s.src_rect.right - s.src_rect.left, sh = s.src_rect.bottom - s.src_rect.top;
  std::vector<LONG> col_lo, col_hi, row_lo, row_hi;
  // Per target row: the source columns' values (darkness, or R, G, B) and
  // their sums.
  const int planes = s.ht != nullptr && s.ht->format() == HT_FORMAT_24BPP ? 3 : 1;
  std::vector<BYTE> src_vals, values;
  std::vector<std::uint32_t> prefix;
  std::vector<std::uint64_t> sums;

  for (LONG cx = area.left; cx < area.right; cx += strip_w) {
    const LONG cw = std::min(strip_w, area.right - cx);
    map_axis(cx, cx + cw, s.dst_rect.left, dw, s.src_rect.left, sw, s.mirror_x, &col_lo, &col_hi);
    // Minimum and maximum are searched for because a mirrored map descends. Source rows are
    // converted over [smin, smax) only, and later column indexes subtract smin.
    const LONG smin = *std::min_element(col_lo.begin(), col_lo.end());
    const LONG smax = *std::max_element(col_hi.begin(), col_hi.end());
    const LONG span = smax - smin;
    bool single_columns = true;
    // If each column takes one source pixel, rows that also take one can be copied without
    // averaging.
    for (LONG i = 0; i < cw; ++i) single_columns = single_columns && col_hi[i] - col_lo[i] == 1;
    if (s.ht != nullptr) {
      src_vals.resize(std::size_t(span) * planes);
      values.resize(std::size_t(cw) * planes);
      prefix.resize(std::size_t(span) + 1);
      sums.resize(std::size_t(cw) * planes);
    }
    // Reset for each column of strips, because the cached values belong to the current column map.
    // No source row is -1, so the first row is computed.
    LONG last_lo = -1, last_hi = -1;
    for (LONG cy = area.top; cy < area.bottom; cy += strip_h) {
      const LONG ch = std::min(strip_h, area.bottom - cy);
      map_axis(cy, cy + ch, s.dst_rect.top, dh, s.src_rect.top, sh, s.mirror_y, &row_lo, &row_hi);
      for (LONG r = 0; r < ch; ++r) {
        BYTE* out = scan_row(strip.so(), r);
        const LONG ylo = row_lo[std::size_t(r)], yhi = row_hi[std::size_t(r)];
        // The mask is stretched by the same maps, shifted from the source rectangle to mask_pt:
        // with mask_pt.x 10 and the source left at 100, column 103 reads mask column 13. Only the
        // first pixel of each run is taken, even when shrinking.
        if (s.mask != nullptr) {
          BYTE* mrow = scan_row(mask_strip.so(), r);
          const BYTE* msrc =
              scan_row(s.mask, LONG(std::int64_t(s.mask_pt.y) + ylo - s.src_rect.top));
          for (LONG i = 0; i < cw; ++i) {
            LONG mx = LONG(std::int64_t(s.mask_pt.x) + col_lo[std::size_t(i)] - s.src_rect.left);
            write_pixel(mrow, i, 1, read_pixel(msrc, mx, 1));
          }
        }
        if (s.ht == nullptr) {
          // Source pixels: the nearest, or the AND / OR of a shrunk box.
          for (LONG i = 0; i < cw; ++i) {
            const LONG xlo = col_lo[std::size_t(i)], xhi = col_hi[std::size_t(i)];
            ULONG v = read_pixel(scan_row(s.src, ylo), xlo, sbpp);
            // HALFTONE cannot reach this branch: EngStretchBlt either supplies ht or changes the
            // mode to COLORONCOLOR. The operators work on raw pixel values, before translation:
            // 1-bit pixels 1, 0, 1 give 0 for BLACKONWHITE and 1 for the OR. Starting from the
            // first pixel is harmless, as combining it with itself changes nothing.
            if (s.mode != COLORONCOLOR) {
              for (LONG y = ylo; y < yhi; ++y) {
                const BYTE* row = scan_row(s.src, y);
                for (LONG x = xlo; x < xhi; ++x) {
                  ULONG p = read_pixel(row, x, sbpp);
                  v = s.mode == BLACKONWHITE ? (v & p) : (v | p);
                }
              }
            }
            write_pixel(out, i, sbpp, v);
          }
          continue;
        }
        // Enlarging repeats source rows, so a target row with the same run as the last reuses its
        // values. Only the output step below runs again, since dithering depends on the target
        // row.
        if (ylo != last_lo || yhi != last_hi) {
          last_lo = ylo;
          last_hi = yhi;
          const bool single = single_columns && yhi - ylo == 1;
          // Sums build up over all source rows of the run, so they must start at zero for each new
          // run.
          if (!single) std::fill(sums.begin(), sums.end(), 0);
          for (LONG y = ylo; y < yhi; ++y) {
            const BYTE* row = scan_row(s.src, y);
            if (planes == 1) {
              colours.darkness(row, smin, smax, src_vals.data());
            } else {
              colours.primaries(row, smin, smax, src_vals.data(), src_vals.data() + span,
                                src_vals.data() + 2 * std::size_t(span));
            }
            for (int p = 0; p < planes; ++p) {
              const BYTE* v = src_vals.data() + std::size_t(p) * span;
              BYTE* dv = values.data() + std::size_t(p) * cw;
              if (single) {
                for (LONG i = 0; i < cw; ++i) dv[i] = v[col_lo[std::size_t(i)] - smin];
                continue;
              }
              // prefix[k] is the sum of the first k values, which makes any column's sum one
              // subtraction however wide its run. Values 3, 5, 9 give 0, 3, 8, 17, so the run [1,
              // 3) sums to 17 - 3 = 14.
              prefix[0] = 0;
              for (LONG k = 0; k < span; ++k)
                prefix[std::size_t(k) + 1] = prefix[std::size_t(k)] + v[k];
              std::uint64_t* sp = sums.data() + std::size_t(p) * cw;
              for (LONG i = 0; i < cw; ++i)
                sp[i] += prefix[std::size_t(col_hi[std::size_t(i)] - smin)] -
                         prefix[std::size_t(col_lo[std::size_t(i)] - smin)];
            }
          }
          if (!single) {
            for (int p = 0; p < planes; ++p) {
              BYTE* dv = values.data() + std::size_t(p) * cw;
              const std::uint64_t* sp = sums.data() + std::size_t(p) * cw;
              for (LONG i = 0; i < cw; ++i) {
                std::uint64_t n = std::uint64_t(yhi - ylo) *
                                  std::uint64_t(col_hi[std::size_t(i)] - col_lo[std::size_t(i)]);
                // The box average, rounded to nearest: a sum of 15 over 2 pixels gives (15 + 1) /
                // 2 = 8. n is at least 1 because map_axis makes no empty runs.
                dv[i] = BYTE((sp[i] + n / 2) / n);
              }
            }
          }
        }
        if (planes == 1) {
          // Target coordinates are passed rather than strip offsets, so all strips share one
          // dither origin.
          s.ht->dither_row(values.data(), cw, cx, cy + r, out);
        } else {
          const BYTE* rp = values.data();
          const BYTE* gp = rp + cw;
          const BYTE* bp = gp + cw;
          for (LONG i = 0; i < cw; ++i) {
            // The planes are in R, G, B order, while the 24-bit strip stores blue first.
            out[3 * i] = bp[i];
            out[3 * i + 1] = gp[i];
            out[3 * i + 2] = rp[i];
          }
        }
      }
      BltCall c;
      c.dst = s.dst;
      c.src = strip.so();
      c.mask = s.mask != nullptr ? mask_strip.so() : nullptr;
      c.clip = s.clip;
      c.xlate = xlate;
      c.rect = RECTL{cx, cy, cx + cw, cy + ch};
      // In 0xAACC the foreground code 0xCC copies the strip where the mask is 1, and the
      // background code 0xAA keeps the target where it is 0.
      c.rop4 = s.mask != nullptr ? 0xAACC : kRopSrcCopy;
      c.device_halftone = s.ht != nullptr && s.ht->format() == HT_FORMAT_1BPP;
      if (!blt(c)) return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace platform::gdi

// A rectangle with swapped edges asks for mirroring. Empty rectangles and a fully hidden target
// count as success with nothing drawn; a source that is a device surface is refused.
extern "C" BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip,
                              XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* halftone_origin,
                              RECTL* dst_rect, RECTL* src_rect, POINTL* mask_point, ULONG mode) {
  using namespace platform::gdi;
  try {
    FallbackDepth depth;
    if (!depth.ok()) return FALSE;
    if (dst == nullptr || src == nullptr || dst_rect == nullptr || src_rect == nullptr ||
        mode < BLACKONWHITE || mode > HALFTONE || bits_per_pixel(dst->iBitmapFormat) == 0 ||
        bits_per_pixel(src->iBitmapFormat) == 0 ||
        (mask != nullptr && (is_device_surface(mask) || mask->iBitmapFormat != BMF_1BPP))) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (is_device_surface(src)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return FALSE;
    }
    Stretch s{};
    s.dst = dst;
    s.src = src;
    s.mask = mask;
    s.clip = clip;
    s.xlate = xlate;
    s.mode = mode;
    RECTL d = *dst_rect, r = *src_rect;
    // The directions are noted before the swaps, which would erase them.
    bool flip_dx = d.left > d.right, flip_dy = d.top > d.bottom;
    bool flip_sx = r.left > r.right, flip_sy = r.top > r.bottom;
    if (flip_dx) std::swap(d.left, d.right);
    if (flip_dy) std::swap(d.top, d.bottom);
    if (flip_sx) std::swap(r.left, r.right);
    if (flip_sy) std::swap(r.top, r.bottom);
    // Reversing both rectangles on an axis cancels out; reversing just one mirrors it.
    s.mirror_x = flip_dx != flip_sx;
    s.mirror_y = flip_dy != flip_sy;
    // Tested before the bounds, so an empty rectangle outside the source still succeeds. It also
    // keeps zero out of the divisions in map_axis.
    if (rect_empty(d) || rect_empty(r)) return TRUE;
    // The source rectangle (and the mask's) must lie within its surface.
    if (r.left < 0 || r.top < 0 || r.right > src->sizlBitmap.cx || r.bottom > src->sizlBitmap.cy) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    POINTL mp = mask_point != nullptr ? *mask_point : POINTL{0, 0};
    // The mask must cover an area as large as the source rectangle, starting at mp. The sums are
    // 64-bit so that a large mp cannot wrap past the test.
    if (mask != nullptr &&
        (mp.x < 0 || mp.y < 0 || std::int64_t(mp.x) + (r.right - r.left) > mask->sizlBitmap.cx ||
         std::int64_t(mp.y) + (r.bottom - r.top) > mask->sizlBitmap.cy)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    s.dst_rect = d;
    s.src_rect = r;
    s.mask_pt = mp;
    RECTL area = rect_intersect(d, RECTL{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy});
    // Only the clip's bounds shrink the area, to save work; the clip itself still goes to blt with
    // each strip.
    if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
      area = rect_intersect(area, clip->rclBounds);
    if (rect_empty(area)) return TRUE;

    std::unique_ptr<Halftone> ht;
    if (mode == HALFTONE) {
      // ~0u matches neither halftone format, so other bitmaps drop to COLORONCOLOR below unless
      // their device names a usable format.
      ULONG format = dst->iBitmapFormat == BMF_1BPP    ? HT_FORMAT_1BPP
                     : dst->iBitmapFormat == BMF_24BPP ? HT_FORMAT_24BPP
                                                       : ~0u;
      ULONG code = kDefaultPatternCode;
      const COLORINFO* device_colours = nullptr;
      // Held until Halftone::create returns, because device_colours points into the device's data.
      std::shared_ptr<DdiDevice> dev = device_of(dst);
      if (dev) {
        format = dev->gdi_info().ulHTOutputFormat;
        code = dev->gdi_info().ulHTPatternSize;
        device_colours = &dev->gdi_info().ciDevice;
      }
      // A 24-bit halftone is drawn only on a 24-bit target.
      if (format == HT_FORMAT_1BPP ||
          (format == HT_FORMAT_24BPP && dst->iBitmapFormat == BMF_24BPP)) {
        ht = Halftone::create(format, code, adjustment,
                              halftone_origin != nullptr ? *halftone_origin : POINTL{0, 0},
                              device_colours);
        if (!ht) return FALSE;
      } else {
        s.mode = COLORONCOLOR;
      }
    }
    // Stretch only borrows the halftone; the local ht owns it until draw has returned.
    s.ht = ht.get();
    return draw(s, area) ? TRUE : FALSE;
  } catch (...) {
    // Exceptions stop here instead of crossing the C interface, and each is reported as lack of
    // memory, the usual case being a vector that cannot grow.
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
