// The engine's blits. On an engine bitmap (1 to 32 bits a pixel) EngBitBlt
// draws any ROP4 of pattern (solid colour or brush pattern, from the brush
// origin), source (translated into the target's pixels by the XLATEOBJ) and
// target within the clip; where a 1-bit mask is 1 the low ROP3 of the ROP4
// applies, where it is 0 the high one. Rows are worked on whole bytes through
// the ROP3's table entry, with buffers made once per call.
//
// On a surface the driver draws itself the engine cannot read the target:
// the result of a ROP3 that does not read it is made in the device's format,
// in strips of at most kMaxStripBytes, and handed to the driver's
// DrvCopyBits; a mask whose other ROP3 leaves the target alone becomes a clip
// of the pixels it lets through. A ROP that reads the target fails there
// (ERROR_NOT_SUPPORTED). EngBitBlt never calls DrvBitBlt.
//
// EngCopyBits is EngBitBlt with SRCCOPY; EngEraseSurface fills a rectangle
// with a colour: on a device surface as DrvBitBlt with PATCOPY and a solid
// brush when the surface hooks it, else through EngBitBlt.
#pragma once

#include <cstdint>

#include "platform/gdi/ddi_types.h"

extern "C" {
BOOL EngBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
               RECTL* dst_rect, POINTL* src_point, POINTL* mask_point, BRUSHOBJ* brush,
               POINTL* brush_origin, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dst_rect,
                 POINTL* src_point);
BOOL EngEraseSurface(SURFOBJ* surface, RECTL* rect, ULONG colour);
}

namespace platform::gdi {

// The largest image the engine hands to a driver in one call.
inline constexpr std::uint64_t kMaxStripBytes = std::uint64_t{1} << 20;

inline constexpr ROP4 kRopSrcCopy = 0xCCCC;
inline constexpr ROP4 kRopPatCopy = 0xF0F0;
// Pattern where the source is 0 (black in a (black, white) table), target
// where it is 1: glyphs and stencils.
inline constexpr ROP4 kRopStencil = 0xB8B8;

}  // namespace platform::gdi
