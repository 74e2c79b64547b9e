// Brushes as the engine hands them to drivers. A solid brush carries its
// colour in iSolidColor; the others (hatch, monochrome pattern, colour
// pattern) carry 0xFFFFFFFF and are realised by the driver: the first
// BRUSHOBJ_pvGetRbrush calls the driver's DrvRealizeBrush, once, with the
// pattern surface and a translation table — for a hatch {background, hatch
// colour}, for a monochrome pattern {foreground, background}, for a colour
// pattern the pattern's own palette into the device's. The driver stores
// what BRUSHOBJ_pvAllocRbrush gave it; the block lives as long as the brush.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_palette.h"

extern "C" {
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG bytes);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* brush);
}

namespace platform::gdi {

inline constexpr ULONG kMaxRealizedBrushBytes = 1u << 26;

class EngBrush : public BRUSHOBJ {
 public:
  ~EngBrush();
  EngBrush(const EngBrush&) = delete;
  EngBrush& operator=(const EngBrush&) = delete;

  static std::unique_ptr<EngBrush> create_solid(ULONG colour);
  // The hatch pattern (0 to 5) in `hatch_colour` over `background`, colours
  // 0x00BBGGRR.
  static std::unique_ptr<EngBrush> create_hatch(ULONG hatch, ULONG hatch_colour, ULONG background);
  // A 1-bit pattern surface: bits 0 show `foreground`, bits 1 `background`.
  static std::unique_ptr<EngBrush> create_mono_pattern(HSURF pattern, ULONG foreground,
                                                       ULONG background);
  // A colour a 1-bit device cannot show as it is: its darkness (0 white to
  // 255 black) halftoned into one tile of the device's threshold matrix
  // (halftone pattern code as GDIINFO's ulHTPatternSize), `ink` where the
  // halftone inks and `paper` elsewhere. Drawn with the halftone origin as
  // the brush origin, fills meet pictures halftoned on that origin.
  static std::unique_ptr<EngBrush> create_halftone(BYTE darkness, ULONG pattern_code, ULONG ink,
                                                   ULONG paper);
  // A colour pattern surface with its palette, translated into the device's.
  static std::unique_ptr<EngBrush> create_colour_pattern(HSURF pattern, HPALETTE pattern_palette,
                                                         HPALETTE device_palette);

  // The surface drawn on and the driver's realisation entry (null: the
  // brush cannot be realised).
  void set_target(SURFOBJ* target, PFN_DrvRealizeBrush realize);
  void* alloc_realized(ULONG bytes);
  void* realized();
  ULONG hatch() const { return hatch_; }
  // The pattern surface and the translation of its pixels into the device's
  // (null for solid brushes).
  HSURF pattern() const { return pattern_; }
  const EngXlate* pattern_xlate() const { return xlate_.get(); }
  ULONG realize_calls() const { return realize_calls_; }

  static EngBrush* from(BRUSHOBJ* brush);

 private:
  EngBrush();
  ULONG hatch_ = 0xFFFFFFFF;  // HS_ index, or 0xFFFFFFFF for patterns
  HSURF pattern_ = nullptr;
  bool own_pattern_ = false;
  std::unique_ptr<EngXlate> xlate_;
  SURFOBJ* target_ = nullptr;
  PFN_DrvRealizeBrush realize_ = nullptr;
  bool tried_ = false;
  ULONG realize_calls_ = 0;
  std::vector<ULONG> block_;  // the realised brush, 4-byte aligned
};

}  // namespace platform::gdi
