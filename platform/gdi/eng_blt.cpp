/*
 * Carries out raster operations with an optional source, brush, mask and clip on GDI surfaces. The
 * Eng entry points lead to blt(), which checks the call, trims the area to what target, source and
 * mask all cover, and picks blt_bitmap for pixels in memory or blt_device for surfaces the driver
 * draws. blt_bitmap combines whole rows of bytes, while blt_device builds what it cannot hand over
 * directly as strips in memory and passes them to the driver's DrvCopyBits. Fills through
 * fill_rectangle try the driver's own DrvBitBlt first. Since a driver may call back into the
 * engine from a hook, drawing can nest, and FallbackDepth can refuse it.
 */
#include "platform/gdi/eng_blt.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/ddi_device.h"
#include "platform/gdi/eng_blt_internal.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_fallback.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_pixels.h"
#include "platform/gdi/eng_rop.h"
#include "platform/gdi/eng_surface.h"

namespace platform::gdi {
namespace {

// The % operator keeps the sign of its left side, but tiling needs an index from 0 to m - 1 also
// left of or above the brush origin: floor_mod(-3, 8) turns -3 into 5. m must be positive.
inline LONG floor_mod(std::int64_t a, LONG m) {
  std::int64_t r = a % m;
  return LONG(r < 0 ? r + m : r);
}

// Cuts `area` (target pixels) so that the matching pixels of a surface of
// `size`, placed so that target `rect_origin` meets `point`, lie inside it.
RECTL trim_to(const RECTL& area, POINTL rect_origin, POINTL point, SIZEL size) {
  // dx and dy lead from a target pixel to its surface pixel. With rect_origin.x 10, point.x 4 and
  // a width of 20, dx is -6 and the usable target columns are 6 to 26, so an area of 10 to 40
  // becomes 10 to 26. The sums are 64-bit because differences of two LONGs can overflow 32 bits.
  std::int64_t dx = std::int64_t(point.x) - rect_origin.x;
  std::int64_t dy = std::int64_t(point.y) - rect_origin.y;
  std::int64_t l = std::max<std::int64_t>(area.left, -dx);
  std::int64_t t = std::max<std::int64_t>(area.top, -dy);
  std::int64_t r = std::min<std::int64_t>(area.right, std::int64_t(size.cx) - dx);
  std::int64_t b = std::min<std::int64_t>(area.bottom, std::int64_t(size.cy) - dy);
  if (l >= r || t >= b) return RECTL{0, 0, 0, 0};
  return RECTL{LONG(l), LONG(t), LONG(r), LONG(b)};
}

// Source pixels as target pixels: a table for sources of up to 8 bits, the
// translation itself (with the last answer kept) above.
class SourceTranslation {
 public:
  // Must run before the first translation. All 256 entries are filled even for a 1-bit source, so
  // a lookup needs no range check. The xlate pointer is kept for sources above 8 bits and has to
  // outlive this object.
  void init(XLATEOBJ* xlate, ULONG source_bpp, ULONG target_bpp) {
    xlate_ = xlate;
    mask_ = pixel_bits(target_bpp);
    trivial_ = xlate == nullptr || (xlate->flXlate & XO_TRIVIAL) != 0;
    small_ = source_bpp <= 8;
    if (small_) {
      for (ULONG i = 0; i < 256; ++i) table_[i] = raw(i);
    }
  }
  bool trivial() const { return trivial_; }
  ULONG operator()(ULONG v) {
    if (small_) return table_[v & 0xFF];
    if (trivial_) return v & mask_;
    // have_last_ is needed because last_in_ starts at 0: without it a first pixel of value 0 would
    // get the initial last_out_ and never be translated.
    if (v != last_in_ || !have_last_) {
      last_in_ = v;
      last_out_ = raw(v);
      have_last_ = true;
    }
    return last_out_;
  }

 private:
  ULONG raw(ULONG v) const {
    if (trivial_) return v & mask_;
    if ((xlate_->flXlate & XO_TABLE) != 0 && xlate_->pulXlate != nullptr) {
      // init() also asks for indexes beyond a short table, such as 2 to 255 of a two-entry one;
      // they give 0 and are not read from memory.
      return v < xlate_->cEntries ? xlate_->pulXlate[v] & mask_ : 0;
    }
    return XLATEOBJ_iXlate(xlate_, v) & mask_;
  }
  XLATEOBJ* xlate_ = nullptr;
  ULONG mask_ = 0;
  bool trivial_ = true;
  bool small_ = false;
  ULONG table_[256] = {};
  ULONG last_in_ = 0, last_out_ = 0;
  bool have_last_ = false;
};

// A brush as target pixels: one colour, or the pattern's cells translated.
struct RealisedPattern {
  bool solid = true;
  ULONG colour = 0;
  // Meaningful only when solid is false. Cells run row by row, so cell (x, y) is cells[y * width +
  // x].
  LONG width = 0, height = 0;
  std::vector<ULONG> cells;
};

// An iSolidColor of 0xFFFFFFFF marks a brush with a pattern; any other value is the colour itself.
// The cells are copied out and already translated, so the pattern surface is locked only inside
// this function and the caller has nothing to release.
bool realise_pattern(BRUSHOBJ* brush, ULONG target_bpp, RealisedPattern* out) {
  if (brush->iSolidColor != 0xFFFFFFFF) {
    out->solid = true;
    out->colour = brush->iSolidColor & pixel_bits(target_bpp);
    return true;
  }
  EngBrush* b = EngBrush::from(brush);
  if (b == nullptr || b->pattern() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  SURFOBJ* pattern = EngLockSurface(b->pattern());
  if (pattern == nullptr) return false;
  ULONG bpp = bits_per_pixel(pattern->iBitmapFormat);
  SIZEL size = pattern->sizlBitmap;
  // The product is taken in 64 bits and limited to 2^24 cells, as in a 4096 by 4096 pattern,
  // before the vector is sized from it.
  bool ok = bpp != 0 && pattern->pvScan0 != nullptr && size.cx > 0 && size.cy > 0 &&
            std::uint64_t(size.cx) * std::uint64_t(size.cy) <= (std::uint64_t{1} << 24);
  if (ok) {
    out->solid = false;
    out->width = size.cx;
    out->height = size.cy;
    out->cells.resize(std::size_t(size.cx) * std::size_t(size.cy));
    const EngXlate* x = b->pattern_xlate();
    ULONG mask = pixel_bits(target_bpp);
    for (LONG y = 0; y < size.cy; ++y) {
      const BYTE* row = scan_row(pattern, y);
      for (LONG px = 0; px < size.cx; ++px) {
        ULONG v = read_pixel(row, px, bpp);
        // Without a translation the pattern's values are taken as target pixels. The mask drops
        // bits that the target's depth cannot hold.
        out->cells[std::size_t(y) * size.cx + px] = (x != nullptr ? x->translate(v) : v) & mask;
      }
    }
  } else {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  EngUnlockSurface(pattern);
  return ok;
}

// The pattern of a brush whose cells are all the device's black or white,
// as 1-bit rows with the brush's table: on a device whose halftone output is
// 1-bit, such a pattern (a halftone brush) is already that output. Null
// otherwise.
const EngXlate* halftone_pattern_table(const BltCall& c, SURFOBJ** pattern) {
  if (c.brush == nullptr || c.brush->iSolidColor != 0xFFFFFFFF) return nullptr;
  std::shared_ptr<DdiDevice> dev = device_of(c.dst);
  if (!dev || dev->gdi_info().ulHTOutputFormat != HT_FORMAT_1BPP) return nullptr;
  EngBrush* b = EngBrush::from(c.brush);
  const EngXlate* table = b != nullptr ? b->pattern_xlate() : nullptr;
  if (table == nullptr || b->pattern() == nullptr || (table->flXlate & XO_TABLE) == 0 ||
      table->cEntries != 2 || table->pulXlate == nullptr)
    return nullptr;
  ULONG black, white;
  black_and_white(c.dst, &black, &white);
  // A table with any other colour would need halftoning, so it does not qualify. Both entries may
  // be the same colour.
  for (ULONG i = 0; i < 2; ++i)
    if (table->pulXlate[i] != black && table->pulXlate[i] != white) return nullptr;
  SURFOBJ* so = EngLockSurface(b->pattern());
  if (so == nullptr) return nullptr;
  // A two-entry table does not prove a 1-bit pattern, and the caller reads the cells as single
  // bits.
  if (so->iBitmapFormat != BMF_1BPP || so->pvScan0 == nullptr || so->sizlBitmap.cx <= 0 ||
      so->sizlBitmap.cy <= 0) {
    EngUnlockSurface(so);
    return nullptr;
  }
  *pattern = so;
  // The pattern is handed back locked and the caller must unlock it. On a null return nothing
  // stays locked and *pattern is not written.
  return table;
}

// A ROP4 drawn into an engine bitmap over `c.area`.
bool blt_bitmap(const BltCall& c) {
  SURFOBJ* dst = c.dst;
  const ULONG dbpp = bits_per_pixel(dst->iBitmapFormat);
  const BYTE fg = rop4_foreground(c.rop4), bg = rop4_background(c.rop4);
  const bool uses_s = rop3_uses_source(fg) || rop3_uses_source(bg);
  const bool uses_p = rop3_uses_pattern(fg) || rop3_uses_pattern(bg);
  // With equal halves the mask bit cannot change the result, so c.mask is not touched and may be
  // null.
  const bool uses_m = fg != bg;
  const RECTL& area = c.area;

  std::vector<RECTL> rects;
  if (!clip_rectangles(c.clip, area, &rects)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (rects.empty()) return true;

  // The source read through a copy when it shares the target's bits, so that
  // overlapping rectangles move as a whole.
  SURFOBJ* src = c.src;
  POINTL src_pt = c.src_pt;
  std::vector<BYTE> snapshot;
  SURFOBJ snap_so{};
  // Only the rows that will be read are copied, at full width. With src_pt.y 5, rect.top 0 and
  // area.top 2, sy0 is 7: source row 7 becomes row 0 of the copy and src_pt.y becomes -2, so
  // target row 2 reads row 0. Columns keep their numbers, hence src_pt.x stays.
  if (uses_s && src->pvScan0 == dst->pvScan0) {
    LONG sy0 = LONG(std::int64_t(src_pt.y) + area.top - c.rect.top);
    LONG rows = area.bottom - area.top;
    // lDelta is negative when rows run upwards in memory; its size is still the bytes in a row,
    // and scan_row finds each row's start.
    std::size_t row_bytes = std::size_t(src->lDelta < 0 ? -std::int64_t(src->lDelta) : src->lDelta);
    snapshot.resize(row_bytes * std::size_t(rows));
    for (LONG i = 0; i < rows; ++i)
      std::memcpy(snapshot.data() + row_bytes * i, scan_row(src, sy0 + i), row_bytes);
    snap_so = scratch_surface(SIZEL{src->sizlBitmap.cx, rows}, src->iBitmapFormat, LONG(row_bytes),
                              snapshot.data());
    src = &snap_so;
    src_pt.y -= sy0;
  }

  const ULONG sbpp = uses_s ? bits_per_pixel(src->iBitmapFormat) : 0;
  SourceTranslation translate;
  if (uses_s) translate.init(c.xlate, sbpp, dbpp);
  RealisedPattern pattern;
  if (uses_p && !realise_pattern(c.brush, dbpp, &pattern)) return false;

  // Row buffers laid out as the target's bytes from `origin`, a whole byte
  // of the target.
  const LONG per_byte = dbpp < 8 ? LONG(8 / dbpp) : 1;
  const LONG origin = area.left - floor_mod(area.left, per_byte);
  const std::size_t buf_bytes = std::size_t((std::int64_t(area.right - origin) * dbpp + 7) / 8) + 8;
  const std::size_t dst_byte0 = std::size_t(std::int64_t(origin) * dbpp / 8);
  std::vector<BYTE> s_row(buf_bytes), p_row(buf_bytes), m_row(buf_bytes), t_row(buf_bytes),
      u_row(buf_bytes);
  // One colour gives the same bytes on every row, so the row is filled once here; a real pattern
  // is filled again for each row below.
  if (uses_p && pattern.solid) {
    for (LONG x = origin; x < area.right; ++x)
      write_pixel(p_row.data(), x - origin, dbpp, pattern.colour);
  }
  const RopRowFn rop_fg = rop3_row(fg), rop_bg = rop3_row(bg);
  // Offsets from target to source and mask coordinates. They are measured from c.rect, not c.area,
  // because src_pt and mask_pt belong to the corner of the untrimmed rectangle.
  const std::int64_t sdx = std::int64_t(src_pt.x) - c.rect.left;
  const std::int64_t sdy = std::int64_t(src_pt.y) - c.rect.top;
  const std::int64_t mdx = std::int64_t(c.mask_pt.x) - c.rect.left;
  const std::int64_t mdy = std::int64_t(c.mask_pt.y) - c.rect.top;
  const bool byte_copy = uses_s && sbpp == dbpp && translate.trivial();

  for (const RECTL& r : rects) {
    const LONG x0 = r.left, x1 = r.right;
    // Bytes b0 to b1 cover the rectangle, and lead and tail say how far it reaches into its end
    // bytes. At 1 bit with origin 8, columns 13 to 30 give bytes 0 to 3, lead 5 and tail 6:
    // keep_first is 0xF8, the five pixels before the rectangle, and keep_last is 0x03, the two
    // after it.
    const std::size_t b0 = std::size_t(std::int64_t(x0 - origin) * dbpp / 8);
    const std::size_t b1 = std::size_t((std::int64_t(x1 - origin) * dbpp + 7) / 8);
    const std::size_t n = b1 - b0;
    const int lead = int((std::int64_t(x0 - origin) * dbpp) & 7);
    const int tail = int((std::int64_t(x1 - origin) * dbpp) & 7);
    BYTE keep_first = lead != 0 ? BYTE(0xFF << (8 - lead)) : 0;
    BYTE keep_last = tail != 0 ? BYTE(0xFF >> tail) : 0;
    // Both ends fall in the same byte. At 1 bit with origin 8, columns 10 to 13 give 0xC0 and
    // 0x07, merged to 0xC7, so only the bits 0x38 change.
    if (n == 1) keep_first = keep_last = BYTE(keep_first | keep_last);
    for (LONG y = r.top; y < r.bottom; ++y) {
      BYTE* drow = scan_row(dst, y) + dst_byte0;
      // The ROP functions work in place: t_row enters holding the target's bytes and leaves
      // holding the result.
      std::memcpy(t_row.data() + b0, drow + b0, n);
      if (uses_s) {
        const BYTE* srow = scan_row(src, LONG(y + sdy));
        const LONG sx0 = LONG(x0 + sdx);
        // Pixels smaller than a byte can be copied as bytes only when source and target start at
        // the same place within one: columns 21 and 13 both start at bit 5 at 1 bit per pixel.
        // Otherwise each pixel is moved on its own.
        if (byte_copy && (dbpp >= 8 || floor_mod(sx0, per_byte) == floor_mod(x0, per_byte))) {
          std::memcpy(s_row.data() + b0, srow + std::int64_t(sx0) * dbpp / 8, n);
        } else {
          for (LONG x = x0; x < x1; ++x)
            write_pixel(s_row.data(), x - origin, dbpp,
                        translate(read_pixel(srow, x - x0 + sx0, sbpp)));
        }
      }
      if (uses_p && !pattern.solid) {
        const ULONG* prow =
            pattern.cells.data() +
            std::size_t(floor_mod(std::int64_t(y) - c.brush_org.y, pattern.height)) * pattern.width;
        // The pattern is anchored at brush_org and not at the rectangle, so neighbouring fills
        // join up. With brush_org.x 3, width 8 and x0 0 the row starts at cell 5, which puts cell
        // 0 on column 3.
        LONG px = floor_mod(std::int64_t(x0) - c.brush_org.x, pattern.width);
        for (LONG x = x0; x < x1; ++x) {
          write_pixel(p_row.data(), x - origin, dbpp, prow[px]);
          if (++px == pattern.width) px = 0;
        }
      }
      if (uses_m) {
        const BYTE* mrow = scan_row(c.mask, LONG(y + mdy));
        // Each mask bit is widened to a whole pixel of ones or zeros, so that the two results can
        // be merged byte by byte at any depth.
        const ULONG ones = pixel_bits(dbpp);
        for (LONG x = x0; x < x1; ++x)
          write_pixel(m_row.data(), x - origin, dbpp,
                      read_pixel(mrow, LONG(x + mdx), 1) != 0 ? ones : 0);
        // Copied before rop_fg overwrites t_row, because the background ROP needs the same
        // untouched target bytes.
        std::memcpy(u_row.data() + b0, t_row.data() + b0, n);
        rop_fg(t_row.data() + b0, s_row.data() + b0, p_row.data() + b0, n);
        rop_bg(u_row.data() + b0, s_row.data() + b0, p_row.data() + b0, n);
        for (std::size_t i = b0; i < b1; ++i)
          t_row[i] = BYTE((t_row[i] & m_row[i]) | (u_row[i] & ~m_row[i]));
      } else {
        rop_fg(t_row.data() + b0, s_row.data() + b0, p_row.data() + b0, n);
      }
      // The ROPs also changed neighbouring pixels in the end bytes. Both bytes are saved before
      // the row is stored, then the bits under keep_first and keep_last are put back.
      BYTE first = drow[b0], last = drow[b1 - 1];
      std::memcpy(drow + b0, t_row.data() + b0, n);
      drow[b0] = BYTE((drow[b0] & ~keep_first) | (first & keep_first));
      drow[b1 - 1] = BYTE((drow[b1 - 1] & ~keep_last) | (last & keep_last));
    }
  }
  return true;
}

// Rectangles of the pixels of `area` within the clip whose mask bit is
// `want`, rows of runs.
bool mask_region(const BltCall& c, const SURFOBJ* mask, POINTL mask_pt, bool want,
                 std::vector<RECTL>* out) {
  // Each row is cut into runs one pixel high: mask bits 01101 from column 0, with want true, give
  // columns 1 to 3 and 4 to 5. Runs are appended to out, which the caller passes in empty.
  std::vector<RECTL> rects;
  if (!clip_rectangles(c.clip, c.area, &rects)) return false;
  const std::int64_t mdx = std::int64_t(mask_pt.x) - c.rect.left;
  const std::int64_t mdy = std::int64_t(mask_pt.y) - c.rect.top;
  for (const RECTL& r : rects) {
    for (LONG y = r.top; y < r.bottom; ++y) {
      const BYTE* mrow = scan_row(mask, LONG(y + mdy));
      LONG x = r.left;
      while (x < r.right) {
        while (x < r.right && (read_pixel(mrow, LONG(x + mdx), 1) != 0) != want) ++x;
        LONG start = x;
        while (x < r.right && (read_pixel(mrow, LONG(x + mdx), 1) != 0) == want) ++x;
        if (x > start) {
          // A finely dotted mask makes a rectangle of nearly every other pixel, so the count is
          // checked before each one is added.
          if (out->size() >= kMaxClipRectangles) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
          }
          out->push_back(RECTL{start, y, x, y + 1});
        }
      }
    }
  }
  return true;
}

// A ROP4 drawn on a surface the driver draws itself: the image made in the
// device's format and handed to DrvCopyBits. The device's pixels cannot be
// read, so a ROP that keeps them on one side of a mask (or of a 1-bit source
// whose colours are all zeros and all ones, as stencils are) draws the other
// side within a clip of its pixels; any other ROP that reads them fails.
bool blt_device(const BltCall& c) {
  BYTE fg = rop4_foreground(c.rop4), bg = rop4_background(c.rop4);
  BYTE rop3 = fg;
  const SURFOBJ* mask = nullptr;
  POINTL mask_pt{};
  bool want = true;  // the mask bit whose pixels are drawn
  // ROP3 0xAA leaves the target as it is. If one side of the mask is 0xAA, only the other has to
  // be drawn: rop3 becomes that side's operation and want its mask bit. False means that both
  // sides change pixels.
  auto split = [&](BYTE on, BYTE off) {
    if (off == 0xAA) {
      want = true;
      rop3 = on;
    } else if (on == 0xAA) {
      want = false;
      rop3 = off;
    } else {
      return false;
    }
    return true;
  };
  if (fg != bg) {
    mask = c.mask;
    mask_pt = c.mask_pt;
    if (!split(fg, bg)) {
      SetLastError(ERROR_NOT_SUPPORTED);
      return false;
    }
  }
  // A 1-bit source can serve as the mask. For 0x88, target AND source, with colours v0 all zeros
  // and v1 all ones, set bits keep the target (0xAA) and clear bits write zeros (0x00). Split then
  // leaves rop3 0x00 with want false: zeros drawn where the source bit is 0.
  if (mask == nullptr && rop3_uses_dest(rop3) && rop3_uses_source(rop3) &&
      c.src->iBitmapFormat == BMF_1BPP) {
    ULONG ones = pixel_bits(bits_per_pixel(c.dst->iBitmapFormat));
    ULONG v0 = XLATEOBJ_iXlate(c.xlate, 0) & ones, v1 = XLATEOBJ_iXlate(c.xlate, 1) & ones;
    if ((v0 == 0 || v0 == ones) && (v1 == 0 || v1 == ones)) {
      BYTE on = rop3_with_source(rop3, v1 != 0 ? 1 : 0);
      BYTE off = rop3_with_source(rop3, v0 != 0 ? 1 : 0);
      if (split(on, off)) {
        mask = c.src;
        mask_pt = c.src_pt;
      }
    }
  }
  if (rop3 == 0xAA) return true;
  // Tested after the splits, since they may have removed the need for the target. XOR, 0x66, still
  // fails with such a source: its set bits need the inverted target, 0x55.
  if (rop3_uses_dest(rop3)) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  PFN_DrvCopyBits copy = device_copy_bits(c.dst);
  ULONG format = c.dst->iBitmapFormat;
  ULONG dbpp = bits_per_pixel(format);
  if (copy == nullptr || dbpp == 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return false;
  }
  // The runs were already cut to c.clip, so the new clip replaces it. mask_clip owns it and is
  // declared at this level because clip points to it until the last strip is copied.
  std::unique_ptr<EngClip> mask_clip;
  CLIPOBJ* clip = c.clip;
  if (mask != nullptr) {
    std::vector<RECTL> runs;
    if (!mask_region(c, mask, mask_pt, want, &runs)) return false;
    if (runs.empty()) return true;
    mask_clip = EngClip::create(runs);
    if (!mask_clip) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return false;
    }
    clip = mask_clip.get();
  }
  RECTL area = c.area;
  // Narrowing to the clip's bounds avoids building strips of pixels that the clip would drop. The
  // exact clip still goes to the driver.
  if (clip != nullptr && clip->iDComplexity != DC_TRIVIAL)
    area = rect_intersect(area, clip->rclBounds);
  if (rect_empty(area)) return true;

  const bool device_pixels = rop3 == 0xCC && c.src->iBitmapFormat == format &&
                             (c.xlate == nullptr || (c.xlate->flXlate & XO_TRIVIAL) != 0);
  if (rop3 == 0xCC && (device_pixels || c.device_halftone)) {
    // Already the device's pixels, or its halftone output: handed over as
    // they are, with the halftone's table. Made into the device's pixel
    // format, a halftone would come back to the engine to be halftoned again.
    RECTL r = area;
    // The source point moves with the trimmed corner: with rect.left 10, src_pt.x 0 and area.left
    // 25 the driver is given column 15.
    POINTL pt{LONG(std::int64_t(c.src_pt.x) + area.left - c.rect.left),
              LONG(std::int64_t(c.src_pt.y) + area.top - c.rect.top)};
    HookCall mark(INDEX_DrvCopyBits);
    return copy(c.dst, c.src, clip, device_pixels ? nullptr : c.xlate, &r, &pt) != FALSE;
  }

  // A halftone brush's fill: its pattern tiled into 1-bit strips handed over
  // with the brush's table, as halftoned pictures are. Strips of the
  // device's pixels would come back to the engine to be halftoned again, to
  // the same pixels.
  SURFOBJ* pattern = nullptr;
  const EngXlate* table = c.src == nullptr && mask == nullptr && rop3 == 0xF0
                              ? halftone_pattern_table(c, &pattern)
                              : nullptr;
  if (table != nullptr) {
    // Unlocks the pattern on each way out of this block, including a failed copy in the middle of
    // the loops.
    struct Unlock {
      SURFOBJ* so;
      ~Unlock() { EngUnlockSurface(so); }
    } unlock{pattern};
    const LONG pw = pattern->sizlBitmap.cx, ph = pattern->sizlBitmap.cy;
    const SIZEL dims = strip_size(area.right - area.left, area.bottom - area.top, BMF_1BPP);
    StripBitmap strip;
    if (!strip.create(dims, BMF_1BPP)) return false;
    for (LONG y = area.top; y < area.bottom; y += dims.cy) {
      for (LONG x = area.left; x < area.right; x += dims.cx) {
        RECTL part{x, y, std::min(area.right, x + dims.cx), std::min(area.bottom, y + dims.cy)};
        const LONG width = part.right - part.left;
        const std::size_t bytes = std::size_t((width + 7) / 8);
        for (LONG row = part.top; row < part.bottom; ++row) {
          const BYTE* prow =
              scan_row(pattern, LONG(floor_mod(std::int64_t(row) - c.brush_org.y, ph)));
          BYTE* out = scan_row(strip.so(), row - part.top);
          const LONG start = LONG(floor_mod(std::int64_t(part.left) - c.brush_org.x, pw));
          if (8 % pw == 0) {
            // A pattern whose width divides 8 gives every byte of the row
            // the same bits: one byte, repeated, the bits past the row clear.
            BYTE b = 0;
            // The byte is built from the cell under part.left onwards. A pattern 4 wide with cells
            // 1000, starting at cell 1, gives 00010001, or 0x11, which then holds for each
            // following byte.
            for (LONG j = 0, px = start; j < 8; ++j, px = px + 1 == pw ? 0 : px + 1)
              if (((prow[px >> 3] >> (7 - (px & 7))) & 1) != 0) b |= BYTE(0x80 >> j);
            std::memset(out, b, bytes);
            // Clears what lies past the last pixel: a width of 13 uses two bytes and 13 % 8 is 5,
            // so the last is masked with 0xF8.
            if (width % 8 != 0) out[bytes - 1] &= BYTE(0xFF00 >> (width % 8));
            continue;
          }
          // The strip is used again for each part and bits are only ORed in below, so what the
          // previous part left must be cleared.
          std::memset(out, 0, bytes);
          LONG px = start;
          for (LONG i = 0; i < width; ++i) {
            if (((prow[px >> 3] >> (7 - (px & 7))) & 1) != 0) out[i >> 3] |= BYTE(0x80 >> (i & 7));
            if (++px == pw) px = 0;
          }
        }
        POINTL zero{0, 0};
        HookCall mark(INDEX_DrvCopyBits);
        // part is in device coordinates, and zero is the strip's corner. The const_cast is there
        // because the hook takes its XLATEOBJ without const.
        if (!copy(c.dst, strip.so(), clip, const_cast<EngXlate*>(table), &part, &zero))
          return false;
      }
    }
    return true;
  }

  // Strips of the device's format.
  const SIZEL strip_dims = strip_size(area.right - area.left, area.bottom - area.top, format);
  const LONG strip_w = strip_dims.cx, strip_h = strip_dims.cy;
  StripBitmap strip_bitmap;
  if (!strip_bitmap.create(strip_dims, format)) return false;
  SURFOBJ* strip = strip_bitmap.so();
  bool ok = true;
  for (LONG y = area.top; ok && y < area.bottom; y += strip_h) {
    for (LONG x = area.left; ok && x < area.right; x += strip_w) {
      RECTL part{x, y, std::min(area.right, x + strip_w), std::min(area.bottom, y + strip_h)};
      // The strip is drawn in its own coordinates with part's corner at (0, 0). No clip is set, as
      // the driver applies it when the strip is copied.
      BltCall fill;
      fill.dst = strip;
      fill.src = c.src;
      fill.xlate = c.xlate;
      fill.rect = RECTL{0, 0, part.right - part.left, part.bottom - part.top};
      fill.area = fill.rect;
      fill.src_pt = POINTL{LONG(std::int64_t(c.src_pt.x) + part.left - c.rect.left),
                           LONG(std::int64_t(c.src_pt.y) + part.top - c.rect.top)};
      fill.brush = c.brush;
      // Moving the origin keeps the pattern unbroken from strip to strip: with brush_org.x 0 and
      // part.left 100 it becomes -100, so column 0 of the strip takes cell 4 of a pattern 8 wide,
      // the same as device column 100.
      fill.brush_org = POINTL{LONG(std::int64_t(c.brush_org.x) - part.left),
                              LONG(std::int64_t(c.brush_org.y) - part.top)};
      // The same ROP in both halves, 0xCC giving 0xCCCC, makes blt_bitmap ignore the mask, which
      // is already part of clip. As rop3 does not read the target here, old pixels in the reused
      // strip do no harm.
      fill.rop4 = ROP4(rop3) | ROP4(rop3) << 8;
      ok = blt_bitmap(fill);
      if (!ok) break;
      POINTL zero{0, 0};
      HookCall mark(INDEX_DrvCopyBits);
      ok = copy(c.dst, strip, clip, nullptr, &part, &zero) != FALSE;
    }
  }
  return ok;
}

}  // namespace

// Takes its own copy of the call because it fills in area. Both workers rely on the checks made
// here: a source and mask they can read, and an area inside every surface used.
bool blt(BltCall c) {
  FallbackDepth depth;
  // The guard stays in scope for the whole call, so it is still held while a driver hook called
  // from blt_device draws through the engine again.
  if (!depth.ok()) return false;
  SURFOBJ* dst = c.dst;
  const BYTE fg = rop4_foreground(c.rop4), bg = rop4_background(c.rop4);
  const bool uses_s = rop3_uses_source(fg) || rop3_uses_source(bg);
  const bool uses_p = rop3_uses_pattern(fg) || rop3_uses_pattern(bg);
  const bool uses_m = fg != bg;
  // A reversed rectangle is an error. An empty one passes and ends below as a success with nothing
  // drawn.
  if (dst == nullptr || bits_per_pixel(dst->iBitmapFormat) == 0 || c.rect.left > c.rect.right ||
      c.rect.top > c.rect.bottom || (uses_p && c.brush == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (uses_s &&
      (c.src == nullptr || is_device_surface(c.src) || bits_per_pixel(c.src->iBitmapFormat) == 0)) {
    SetLastError(c.src != nullptr && is_device_surface(c.src) ? ERROR_NOT_SUPPORTED
                                                              : ERROR_INVALID_PARAMETER);
    return false;
  }
  if (uses_m &&
      (c.mask == nullptr || is_device_surface(c.mask) || c.mask->iBitmapFormat != BMF_1BPP)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  POINTL origin{c.rect.left, c.rect.top};
  RECTL area = rect_intersect(c.rect, RECTL{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy});
  if (uses_s) area = trim_to(area, origin, c.src_pt, c.src->sizlBitmap);
  if (uses_m) area = trim_to(area, origin, c.mask_pt, c.mask->sizlBitmap);
  if (rect_empty(area)) return true;
  // Only area shrinks. rect, src_pt and mask_pt stay as given, since their corners still define
  // how the surfaces line up.
  c.area = area;
  if (is_device_surface(dst)) return blt_device(c);
  return blt_bitmap(c);
}

// Gives the largest piece of width by height that fits kMaxStripBytes, but at least one row. Were
// the limit 1000 bytes, 100 by 50 pixels at 32 bits would keep width 100 (the most is 250 - 32 =
// 218), take 400 bytes a row and so get 2 rows. The 32 pixels leave room for row padding. The
// format must have a known depth, as bpp divides.
SIZEL strip_size(LONG width, LONG height, ULONG format) {
  const std::int64_t bpp = bits_per_pixel(format);
  const std::int64_t w = std::min<std::int64_t>(width, std::int64_t(kMaxStripBytes) * 8 / bpp - 32);
  const std::uint64_t row_bytes = padded_row_bytes(std::uint64_t(w), format);
  const std::int64_t h = std::min<std::int64_t>(
      height, std::max<std::int64_t>(1, std::int64_t(kMaxStripBytes / row_bytes)));
  return SIZEL{LONG(w), LONG(h)};
}

// The lock is released before the surface is deleted. bits_ is freed only after this body, so the
// bitmap never outlives its memory.
StripBitmap::~StripBitmap() {
  if (so_ != nullptr) EngUnlockSurface(so_);
  if (hbm_ != nullptr) EngDeleteSurface(reinterpret_cast<HSURF>(hbm_));
}

// The bitmap is laid over bits_, which this object owns, and starts zeroed with its top row first.
// Call it once per object: hbm_ and so_ are replaced without being released.
bool StripBitmap::create(SIZEL size, ULONG format) {
  std::uint64_t row = padded_row_bytes(std::uint64_t(size.cx), format);
  if (row == 0 || size.cy <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  bits_.assign(row * std::uint64_t(size.cy), 0);
  hbm_ = EngCreateBitmap(size, LONG(row), format, BMF_TOPDOWN, bits_.data());
  // If locking fails, hbm_ stays set and the destructor deletes the bitmap.
  so_ = hbm_ != nullptr ? EngLockSurface(reinterpret_cast<HSURF>(hbm_)) : nullptr;
  return so_ != nullptr;
}

bool fill_rectangle(SURFOBJ* so, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush, POINTL origin,
                    ROP4 rop4) {
  if (is_device_surface(so)) {
    // A driver that hooks DrvBitBlt gets the fill whole, and its answer is final: a failure is not
    // tried again through blt(). Without the hook, or for a bitmap in memory, blt() does the work.
    if (auto bitblt = hooked<PFN_DrvBitBlt>(so, HOOK_BITBLT, INDEX_DrvBitBlt)) {
      FallbackDepth depth;
      if (!depth.ok()) return false;
      RECTL r = rect;
      HookCall mark(INDEX_DrvBitBlt);
      return bitblt(so, nullptr, nullptr, clip, nullptr, &r, nullptr, nullptr, brush, &origin,
                    rop4) != FALSE;
    }
  }
  return blt(BltCall(so, clip, rect, brush, origin, rop4));
}

// The defaults suit a surface without a device palette: 0 for black and all ones for white, but at
// most 24 of them, so white is 0xFF at 8 bits and 0x00FFFFFF at 32. A palette found for the device
// replaces both.
void black_and_white(const SURFOBJ* so, ULONG* black, ULONG* white) {
  *black = 0;
  *white = pixel_bits(bits_per_pixel(so->iBitmapFormat)) & 0xFFFFFF;
  if (std::shared_ptr<DdiDevice> d = device_of(so)) {
    if (std::shared_ptr<const EngPalette> p = find_palette(d->dev_info().hpalDefault)) {
      *black = p->from_rgb(0x000000);
      *white = p->from_rgb(0xFFFFFF);
    }
  }
}

}  // namespace platform::gdi

using platform::gdi::BltCall;

extern "C" BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          RECTL* dst_rect, POINTL* src_point, POINTL* mask_point, BRUSHOBJ* brush,
                          POINTL* brush_origin, ROP4 rop4) {
  // Drivers call this through a C interface, which an exception must not cross. What is thrown
  // below, such as a failed vector allocation, becomes FALSE with an error code.
  try {
    using namespace platform::gdi;
    const BYTE fg = rop4_foreground(rop4), bg = rop4_background(rop4);
    // src_point is required only if one half of the ROP reads the source. A null mask_point or
    // brush_origin leaves the value BltCall starts with.
    if (dst == nullptr || dst_rect == nullptr ||
        ((rop3_uses_source(fg) || rop3_uses_source(bg)) && src_point == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    BltCall c;
    c.dst = dst;
    c.src = src;
    c.mask = mask;
    c.clip = clip;
    c.xlate = xlate;
    c.rect = *dst_rect;
    if (src_point != nullptr) c.src_pt = *src_point;
    if (mask_point != nullptr) c.mask_pt = *mask_point;
    c.brush = brush;
    if (brush_origin != nullptr) c.brush_org = *brush_origin;
    c.rop4 = rop4;
    return platform::gdi::blt(c) ? TRUE : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}

// A plain source copy. With no mask, brush or their points, only the source path of EngBitBlt is
// used, and its checks and exception handling apply here too.
extern "C" BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate,
                            RECTL* dst_rect, POINTL* src_point) {
  return EngBitBlt(dst, src, nullptr, clip, xlate, dst_rect, src_point, nullptr, nullptr, nullptr,
                   platform::gdi::kRopSrcCopy);
}

// Fills with a solid brush and no clip. It goes through fill_rectangle, so a driver that hooks
// DrvBitBlt receives the erase. The brush has to live until that call returns.
extern "C" BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour) {
  try {
    using namespace platform::gdi;
    if (surface == nullptr || rect == nullptr) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::unique_ptr<EngBrush> brush = EngBrush::create_solid(colour);
    if (!brush) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return FALSE;
    }
    return platform::gdi::fill_rectangle(surface, nullptr, *rect, brush.get(), POINTL{0, 0},
                                         kRopPatCopy)
               ? TRUE
               : FALSE;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
}
