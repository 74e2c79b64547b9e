/* Ink that goes onto a composed N-up sheet rather than into one of its cells:
 * the glyphs of the job stamp, and of a header/footer line tiled over the
 * sheet with its frames, placed on the sheet. The graphics library gathers
 * it while they are drawn and hands it to the page library of its mode once
 * the sheet is composed. This header compiles as C and as C++. */
#ifndef KRT_TIFFOPS_COMMON_SHEET_INK_H
#define KRT_TIFFOPS_COMMON_SHEET_INK_H

#include <stdint.h>

typedef struct SheetInkGlyph {
  int32_t x; /* left column on the sheet, in rendering pixels */
  int32_t y; /* top row on the sheet */
  int32_t width;
  int32_t height;
  int32_t clear;   /* 0: its set bits are inked; otherwise they are made white */
  uint32_t offset; /* of its rows in the bits: height rows of (width + 7) / 8
                      bytes, most significant bit first */
  int32_t plane;   /* 0 the black sheet, 1 the red sheet (page-file mode) */
} SheetInkGlyph;

typedef struct SheetInk {
  const SheetInkGlyph* glyphs;
  uint32_t count;
  const uint8_t* bits;
  uint32_t bitBytes;
} SheetInk;

#endif
