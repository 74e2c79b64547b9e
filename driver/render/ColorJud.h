// Colour judgement: whether an object drawn on an undecided page carries
// colour or only grey, with a strict test (three equal bytes) or a tolerant
// one (bytes close to their mean), and the conversion of 24-bit pixels to
// inverted 8-bit grey for monochrome output. Pixels are three bytes in the
// order blue, green, red; rows follow each other without padding.
// ColorJudCreate and ColorJudDestroy are declared in driver/common.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/RenderServices.h"
#include "platform/win/win_types.h"

struct RmPdev;

// Result codes of a judgement.
enum ColorJudResult : LONG {
  kColorJudColour = 1,
  kColorJudGreyStrict = 2,
  kColorJudGreyTolerant = 3,
  kColorJudNotJudged = 4,
};

// Judgement modes.
inline constexpr int kColorJudStrict = 1;
inline constexpr int kColorJudTolerant = 2;

// Image formats the judgement handles.
inline constexpr WORD kColorJudFormatDirect24 = 4;
inline constexpr WORD kColorJudFormatIndexed = 11;

// The per-job judgement state: the result code of the last judgement.
struct ColorJudState {
  LONG lastResult;
};

// Judges one object: stores its result code, marks the page as a colour page
// when the object carries colour and hands its pixels to the page colour set
// when that set is active. 0, or -1 for a missing argument (the result is
// then 4), for an object the judgement cannot handle while the page is
// undecided, or for a failed mark or colour scan.
int ColorJudJudgeImage(LONG* resultCode, PageColorSet* pageColourSet, RmPdev* pdev,
                       const BYTE* pixels, LONG width, LONG height, const BYTE* palette,
                       WORD paletteCount, WORD format, WORD bitsPerPixel);
// The tolerant test of one pixel: 1 grey, 0 colour.
int ColorJudPixelIsNearGrey(BYTE b0, BYTE b1, BYTE b2);
// Judges direct 24-bit pixels; 1, 2 or 3, or 4 for a mode other than 1 and 2.
int ColorJudScanDirect24(const BYTE* pixels, LONG width, LONG height, int mode);
// Judges indexed pixels of 1, 4 or 8 bits (rows of (bits * width + 7) / 8
// bytes) through a palette of 3-byte entries; a palette whose entries all
// pass decides without the pixels. 1, 2 or 3, or 4 for another depth or mode.
int ColorJudScanIndexed(const BYTE* pixels, LONG width, LONG height, const BYTE* palette,
                        WORD paletteCount, WORD bitsPerPixel, int mode);
// Writes 255 - ((28 * b0 + 151 * b1 + 77 * b2) >> 8) for each of width * rows
// pixels: one grey byte a pixel, 0 white, 255 black.
void BgrToInvertedGrey(const BYTE* source, BYTE* destination, LONG width, LONG rows);
