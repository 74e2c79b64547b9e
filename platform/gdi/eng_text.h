// EngTextOut: a string's glyph bits drawn with the foreground brush and the
// mix's foreground raster operation, after the opaque rectangle (filled with
// the opaque brush) and followed by the extra rectangles (underlines and
// strike-outs, an array ended by an all-zero rectangle, filled with the
// foreground brush). The glyphs are gathered into a 1-bit stencil over their
// bounds (0 ink, 1 background), in strips of at most kMaxStripBytes.
//
// On a device surface that hooks DrvBitBlt, a stencil with the copy-pen mix
// is handed to it as a 1-bit source with the table (black, white) and ROP4
// 0xB8B8 with the brush, and rectangles as PATCOPY fills with their brush;
// otherwise the engine's blit draws them. DrvTextOut is never called.
#pragma once

#include "platform/gdi/ddi_types.h"

inline constexpr MIX R2_COPYPEN = 13;

extern "C" {
BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra,
                RECTL* opaque, BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* brush_origin,
                MIX mix);
}

namespace platform::gdi {

// The ROP3 of a binary raster operation (R2_ code 1 to 16) between pattern
// and target.
BYTE rop3_of_rop2(ULONG rop2);

// Most extra rectangles taken from one call.
inline constexpr ULONG kMaxExtraRects = 1024;

}  // namespace platform::gdi
