// Colour-to-monochrome conversion of the graphics library's colour images: a
// 24-bit BGR buffer of height rows of 3 x width bytes (no row padding) becomes
// a packed 1-bit buffer of height rows of (width + 7) / 8 bytes, most
// significant bit first, 1 = black, by one of three methods.
#pragma once

#include <cstdint>

enum ColorToMonoMethod : int {
  kColorToMonoErrorDiffusion = 1,  // Jarvis-Judice-Ninke
  kColorToMonoThreshold = 2,       // a bit where the grey is above the threshold
  // Any other value: the 16 x 16 screen, its phase set by (x, y).
};

// Converts `bgr` into `out`, which must hold exactly ((width + 7) / 8) x
// height bytes; nothing is written past that. `x` and `y` are the image's
// position on the page (the screen's phase); `threshold` is read as a signed
// integer and clamped to 0..254. False, without touching `out`, for a null
// buffer, a width or height of 0 or below, or sizes whose byte counts leave
// 32 bits; false as well when the pipeline fails (raster reports pass through
// as the status centre sends them).
bool change_color_to_mono(const void* bgr, int width, int height, void* out, int x, int y, int type,
                          unsigned threshold);
