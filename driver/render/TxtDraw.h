// The text back end: DrvTextOut draws every string as glyph bitmaps. It
// paints the opaque rectangle, then asks the engine for each glyph's bits
// (FONTOBJ_cGetGlyphs, FO_GLYPHBITS) and writes their rows into the band
// with the raster operation of the text colour, then fills the extra
// rectangles (underline and strike-out). Black text is ORed in once, white
// text clears the glyph area once, any other colour clears it and then
// paints it; the colour passes the colour judgement and conversion like a
// brush colour.
#pragma once

#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"
#include "platform/win/win_types.h"

// The rectangles of a clip enumerated at a time.
inline constexpr ULONG kTxtClipBatch = 50;
// The kind of device-memory region a glyph reserves.
inline constexpr DWORD kTxtGlyphRegionKind = 33;

BOOL DrvTextOutImpl(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg,
                    MIX mix);
// Draws all glyphs of the string in the foreground colour. 1 / 0.
int TxtDrawStrObj(RmPdev* pdev, BRUSHOBJ* pboFore, STROBJ* pstro, FONTOBJ* pfo, MIX mix,
                  CLIPOBJ* pco);
// Draws `count` glyphs of `positions`, reserving device memory for each when
// the virtual printer's allocator is active (`pwszOrg` gives their
// characters). A fixed-pitch string (ulCharInc) of a font that is not a
// device font is placed by its pitch. 1, or 0 on the first failure.
int TxtDrawString(RmPdev* pdev, BRUSHOBJ* brush, ULONG count, const GLYPHPOS* positions,
                  FONTOBJ* pfo, STROBJ* pstro, const WCHAR* pwszOrg, MIX mix, CLIPOBJ* pco);
// Writes one glyph's bits at its position plus origin, within the clip's
// rectangles. 1, or 0 when the engine has no bits for it.
int TxtDrawGlyph(RmPdev* pdev, FONTOBJ* pfo, const GLYPHPOS& position, CLIPOBJ* pco);
// How far text moves from where it is drawn: the stamp position sent since a
// header/footer or annotation drawing state was switched on, in device
// pixels; (0, 0) otherwise.
POINTL TxtStampShift(const RmPdev* pdev);
// Judges and converts a colour (0x00BBGGRR) as one pixel: `converted` in
// blue, green, red, `kind` 4 for a colour result, 3 for a grey one. 1 / 0.
int TxtConvertColour(RmPdev* pdev, ULONG colour, BYTE* converted, int* kind);
// Fills the rectangles of the array up to the first all-zero one with the
// brush, within the clip's rectangles like the glyphs they underline or
// strike out. 1 / 0.
int TxtFillRects(RmPdev* pdev, const RECTL* prclExtra, BRUSHOBJ* pboFore, POINTL* pptlOrg, MIX mix,
                 CLIPOBJ* pco);
