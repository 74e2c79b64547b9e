// EngStretchBlt: a source rectangle stretched onto a target rectangle
// (mirrored when one of them is inverted). COLORONCOLOR takes the nearest
// source pixel; BLACKONWHITE and WHITEONBLACK keep, when shrinking, the AND
// or the OR of the source pixels that meet in one target pixel; HALFTONE
// averages when shrinking, replicates when enlarging, and halftones the
// colours into the device's format (eng_halftone.h), on the target's
// halftone origin. Targets without a halftone format (engine bitmaps of
// other than 1 and 24 bits) take COLORONCOLOR for HALFTONE.
//
// The image is made in strips of target rows of at most kMaxStripBytes and
// each strip drawn by the engine's blit with its mask stretched alongside:
// on a device surface that is the driver's DrvCopyBits; DrvStretchBlt is
// never called.
#pragma once

#include "platform/gdi/ddi_types.h"

inline constexpr ULONG BLACKONWHITE = 1;
inline constexpr ULONG WHITEONBLACK = 2;
inline constexpr ULONG COLORONCOLOR = 3;
inline constexpr ULONG HALFTONE = 4;

extern "C" {
BOOL EngStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* halftone_origin, RECTL* dst_rect,
                   RECTL* src_rect, POINTL* mask_point, ULONG mode);
}
