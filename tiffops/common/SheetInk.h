/* Ink that goes onto a composed N-up sheet rather than into one of its cells:
 * the glyphs of the job stamp, placed on the sheet. The graphics library
 * gathers it while the stamp is drawn and hands it to the TIFF-mode library
 * once the sheet is composed. This header compiles as C and as C++. */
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
} SheetInkGlyph;

typedef struct SheetInk {
  const SheetInkGlyph* glyphs;
  uint32_t count;
  const uint8_t* bits;
  uint32_t bitBytes;
} SheetInk;

#endif
