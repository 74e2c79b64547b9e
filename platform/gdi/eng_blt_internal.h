// The engine's blit as its other drawing calls use it: arguments checked by
// the caller's entry point, points by value.
#pragma once

#include "platform/gdi/ddi_types.h"

namespace platform::gdi {

struct BltCall {
  SURFOBJ* dst = nullptr;
  SURFOBJ* src = nullptr;
  SURFOBJ* mask = nullptr;
  CLIPOBJ* clip = nullptr;
  XLATEOBJ* xlate = nullptr;
  RECTL rect{};  // as asked: source and mask points meet its top left
  POINTL src_pt{};
  POINTL mask_pt{};
  BRUSHOBJ* brush = nullptr;
  POINTL brush_org{};
  ROP4 rop4 = 0;
  RECTL area{};  // what is drawn: `rect` cut to the surfaces (set by blt)
};

// EngBitBlt without the entry checks of pointers: the rectangle is cut to the
// target, source and mask; draws on an engine bitmap or through the device's
// DrvCopyBits. Sets the last error on failure.
bool blt(BltCall call);

// The device pixels of black and white on a surface: from its device's
// palette, else by its format.
void black_and_white(const SURFOBJ* so, ULONG* black, ULONG* white);

}  // namespace platform::gdi
