// The operations on whole page images that several exports share: a blank
// image, a quarter-turn rotation, a crop and a join of two images. Each one
// reads page 1 of its sources, writes a single-page MMR TIFF (see
// PagePipeline.h) and answers false when a file it needs cannot be opened or
// its arguments describe no image; the output is then left as it was, or
// removed if it had been begun. Reports of the raster library (unreadable
// data, images that do not fit together) pass through to the export guard.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"
#include "tiffops/common/PageContent.h"

// An all-white image of width x height (1 bit, 0 = white) at `path`. False
// for a size below 1 or a path that cannot be opened.
bool MakeBlankTIFF(int width, int height, unsigned xres, unsigned yres, const char* path);

// Page 1 of `in` turned clockwise by `angle` (a multiple of 90; other angles
// are reported) to `out`, through the cache-blocked rotators.
bool RotateOneTIFF(const char* in, unsigned xres, unsigned yres, int angle, const char* out);

// The rectangle `box` of the node's image to `path`; `right` and `bottom`
// are exclusive and may pass the image's edge (cut back to it). The node is
// handed over and ended whatever the result. False for an empty or negative
// box or a path that cannot be opened.
bool ClipTIFFToRect(RstRead* node, const ContentBox& box, unsigned xres, unsigned yres,
                    const char* path);

// The rectangle at (x, y) of width x height of page 1 of `path` to `out`,
// cut back at the image's edges. False when either file cannot be opened or
// the rectangle is empty.
bool CropTIFFToBox(const char* path, int32_t x, int32_t y, int32_t width, int32_t height,
                   unsigned xres, unsigned yres, const char* out);

// Page 1 of two images joined into `out`: side 0 puts `second` left of
// `first`, 1 `first` left of `second`, 2 `second` above `first`, 3 `first`
// above `second`. The images must have the same height (sides 0, 1) or width
// (sides 2, 3). False for another side or a file that cannot be opened.
bool JoinTIFF(const char* first, const char* second, int side, unsigned xres, unsigned yres,
              const char* out);

// The width and height of page 1 of `path`; false when the file cannot be
// opened or holds no readable image.
bool PageImageSize(const char* path, uint32_t& width, uint32_t& height);
