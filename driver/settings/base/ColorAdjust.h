// Colour adjustment of 24-bit pixels (brightness, saturation and contrast as a
// fixed-point colour matrix) and the grey conversion of 24-bit pixels. Pixels
// are three bytes in the order blue, green, red.
#pragma once

#include <cstddef>

#include "platform/win/win_types.h"

// Twelve 16.16 fixed-point numbers: the 3 x 3 matrix row by row for the output
// red, green and blue (each row weighting input red, green, blue), then the
// offsets of red, green and blue.
struct ColorAdjustMatrix {
  LONG m[12];
};

// Each setting in -100..100 (others are clamped). 0 done, -1 for a null matrix.
int ColorAdjustBuildMatrix(ColorAdjustMatrix* matrix, SHORT brightness, SHORT saturation,
                           SHORT contrast);

// Converts `count` pixels; a null matrix copies them; null pixels do nothing.
void ColorAdjustApply(const ColorAdjustMatrix* matrix, const BYTE* source, BYTE* destination,
                      std::size_t count);

// `height` rows of `width` pixels, packed without padding, to one byte each.
void ConvertRgbToGray(const BYTE* source, BYTE* destination, WORD width, WORD height);
