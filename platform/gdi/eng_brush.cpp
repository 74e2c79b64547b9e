/*
 * Builds the engine's brushes and has a driver realise them on demand. A factory fills in a
 * pattern surface and a colour table where the kind needs them, then enters the brush in a set of
 * live brushes as its last step. The exported BRUSHOBJ calls look a pointer up in that set before
 * treating it as an EngBrush. For a pattern brush, set_target must come before the first
 * realized(), which calls the driver, and the driver may call back into alloc_realized for its
 * memory.
 */
#include "platform/gdi/eng_brush.h"

#include "platform/gdi/eng_halftone.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/live_objects.h"

namespace platform::gdi {
namespace {

// Made on first use, so it does not depend on the order in which statics are built.
LiveObjects<BRUSHOBJ>& live_brushes() {
  static LiveObjects<BRUSHOBJ> set;
  return set;
}

// The six hatch styles as 8 × 8 one-bit patterns, rows top to bottom. A set
// bit is a line pixel: index 1, the hatch colour of the table
// {background, hatch colour}; a clear bit shows the background.
constexpr BYTE kHatchRows[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

}  // namespace

// Starts with the colour value that stands for "not solid"; create_solid alone replaces it.
EngBrush::EngBrush() : BRUSHOBJ{0xFFFFFFFF, nullptr, 0} {}

// Runs for half-built brushes too, when a factory gives up before adding them to the set. Only
// surfaces the brush made itself are deleted; a caller's pattern is left to the caller.
EngBrush::~EngBrush() {
  live_brushes().remove(this);
  if (own_pattern_ && pattern_ != nullptr) EngDeleteSurface(pattern_);
}

// The cast is valid only for objects made here, so the address is looked up before anything is
// read through it. Null and a BRUSHOBJ from elsewhere give null.
EngBrush* EngBrush::from(BRUSHOBJ* brush) {
  return brush != nullptr && live_brushes().contains(brush) ? static_cast<EngBrush*>(brush)
                                                            : nullptr;
}

std::unique_ptr<EngBrush> EngBrush::create_solid(ULONG colour) {
  try {
    std::unique_ptr<EngBrush> b(new EngBrush);
    b->iSolidColor = colour;
    if (!live_brushes().add(b.get())) return nullptr;
    return b;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<EngBrush> EngBrush::create_hatch(ULONG hatch, ULONG hatch_colour,
                                                 ULONG background) {
  try {
    // The hatch also indexes kHatchRows, so this check has to come before the rows are copied.
    if (hatch >= HS_DDI_MAX) return nullptr;
    std::unique_ptr<EngBrush> b(new EngBrush);
    b->hatch_ = hatch;
    HBITMAP bm = EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (bm == nullptr) return nullptr;
    b->pattern_ = reinterpret_cast<HSURF>(bm);
    // Set as soon as the surface exists, so that a later failure frees it through the destructor.
    b->own_pattern_ = true;
    std::shared_ptr<EngSurface> s = find_surface(b->pattern_);
    for (int y = 0; y < 8; ++y) {
      // Eight 1-bit pixels fill one byte, so a single write sets the whole pattern row.
      static_cast<BYTE*>(s->so.pvScan0)[y * s->so.lDelta] = kHatchRows[hatch][y];
    }
    b->xlate_ = EngXlate::create_table({background, hatch_colour});
    if (!b->xlate_ || !live_brushes().add(b.get())) return nullptr;
    return b;
  } catch (...) {
    return nullptr;
  }
}

// Keeps only the handle: the caller must keep the surface for as long as the brush is in use and
// delete it afterwards. Null for a surface that is not a 1-bit bitmap.
std::unique_ptr<EngBrush> EngBrush::create_mono_pattern(HSURF pattern, ULONG foreground,
                                                        ULONG background) {
  try {
    std::shared_ptr<EngSurface> s = find_surface(pattern);
    if (!s || s->so.iBitmapFormat != BMF_1BPP || s->so.iType != STYPE_BITMAP) return nullptr;
    std::unique_ptr<EngBrush> b(new EngBrush);
    b->pattern_ = pattern;
    b->xlate_ = EngXlate::create_table({foreground, background});
    if (!b->xlate_ || !live_brushes().add(b.get())) return nullptr;
    return b;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<EngBrush> EngBrush::create_halftone(BYTE darkness, ULONG pattern_code, ULONG ink,
                                                    ULONG paper) {
  try {
    std::unique_ptr<Halftone> ht = Halftone::create(HT_FORMAT_1BPP, pattern_code, nullptr, {0, 0});
    if (!ht) return nullptr;
    const LONG side = LONG(ht->side());
    std::unique_ptr<EngBrush> b(new EngBrush);
    HBITMAP bm = EngCreateBitmap(SIZEL{side, side}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (bm == nullptr) return nullptr;
    b->pattern_ = reinterpret_cast<HSURF>(bm);
    b->own_pattern_ = true;
    std::shared_ptr<EngSurface> s = find_surface(b->pattern_);
    // One row of equal darkness serves for the whole tile; only y changes between calls, and with
    // it the row of thresholds applied.
    const std::vector<BYTE> row(std::size_t(side), darkness);
    for (LONG y = 0; y < side; ++y) {
      ht->dither_row(row.data(), side, 0, y,
                     static_cast<BYTE*>(s->so.pvScan0) + std::ptrdiff_t(y) * s->so.lDelta);
    }
    // The halftone writes 0 for ink: the table's first entry.
    b->xlate_ = EngXlate::create_table({ink, paper});
    if (!b->xlate_ || !live_brushes().add(b.get())) return nullptr;
    return b;
  } catch (...) {
    return nullptr;
  }
}

// Takes bitmaps of any format, unlike the monochrome factory, and likewise leaves the pattern
// surface to the caller.
std::unique_ptr<EngBrush> EngBrush::create_colour_pattern(HSURF pattern, HPALETTE pattern_palette,
                                                          HPALETTE device_palette) {
  try {
    std::shared_ptr<EngSurface> s = find_surface(pattern);
    if (!s || s->so.iType != STYPE_BITMAP) return nullptr;
    std::unique_ptr<EngBrush> b(new EngBrush);
    b->pattern_ = pattern;
    b->xlate_ = EngXlate::create(pattern_palette, device_palette);
    if (!b->xlate_ || !live_brushes().add(b.get())) return nullptr;
    return b;
  } catch (...) {
    return nullptr;
  }
}

void EngBrush::set_target(SURFOBJ* target, PFN_DrvRealizeBrush realize) {
  target_ = target;
  realize_ = realize;
}

void* EngBrush::alloc_realized(ULONG bytes) {
  if (bytes == 0 || bytes > kMaxRealizedBrushBytes) return nullptr;
  // Rounds up to whole ULONGs, zeroed: 44 bytes take 11 and 45 take 12. A second call reuses the
  // same vector, so an earlier pointer must not be used after it.
  block_.assign((std::size_t(bytes) + 3) / 4, 0);
  return block_.data();
}

void* EngBrush::realized() {
  // A solid brush leaves here without a driver call, as does one already realised or already
  // tried.
  if (pvRbrush != nullptr || tried_ || iSolidColor != 0xFFFFFFFF) return pvRbrush;
  tried_ = true;  // one call to the driver, whatever its answer
  // The attempt already counts by now, so a brush asked for too early stays unrealised even if
  // set_target follows.
  if (realize_ == nullptr || target_ == nullptr) return nullptr;
  SURFOBJ* pattern = EngLockSurface(pattern_);
  if (pattern == nullptr) return nullptr;
  ++realize_calls_;
  BOOL ok = realize_(this, target_, pattern, nullptr, xlate_.get(), hatch_);
  EngUnlockSurface(pattern);
  if (!ok) {
    // Drops whatever the driver stored before it failed, so that later calls also return null.
    pvRbrush = nullptr;
  } else if (pvRbrush == nullptr && !block_.empty()) {
    // The driver reported success and allocated a block but did not store it in the brush; the
    // block is taken as the result.
    pvRbrush = block_.data();
  }
  return pvRbrush;
}

}  // namespace platform::gdi

using platform::gdi::EngBrush;

// The block may fail to allocate, and the exception must not pass into a driver through a C entry
// point.
extern "C" PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes) {
  try {
    EngBrush* b = EngBrush::from(brush);
    return b != nullptr ? b->alloc_realized(bytes) : nullptr;
  } catch (...) {
    return nullptr;
  }
}

extern "C" PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush) {
  try {
    EngBrush* b = EngBrush::from(brush);
    return b != nullptr ? b->realized() : nullptr;
  } catch (...) {
    return nullptr;
  }
}

// A pointer that is not a live brush gives the same value as a pattern brush, so the result cannot
// tell them apart.
extern "C" ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush) {
  EngBrush* b = EngBrush::from(brush);
  return b != nullptr ? b->iSolidColor : 0xFFFFFFFF;
}
