// A rendered band bitmap turned into a page image: the size rule that
// zooms, converts the resolution and fits a band to the output, the scaler
// chosen by the block's scaling method, and the band written as a page TIFF.
// The page-file library and the TIFF-mode library both build their pages
// from these.
#pragma once

#include <cstdint>

#include "raster/core/RstRead.h"
#include "tiffops/common/PageOutputParams.h"

// A band's size on the way to the output, in pixels; 64 bits so that no
// step wraps (the final size is checked before anything is made of it).
struct BandSize {
  int64_t width = 0;
  int64_t height = 0;
};

// The zoom step: the band's size times the zoom factors (per mille,
// truncated). The factors apply to the page as it stands: they are taken
// exchanged when the page is not upright (width not below height), and
// exchanged once more when the paper list mode is 2 and the paper code is
// neither 2 nor 3.
BandSize BandZoomSize(const PageOutputParams& params);

// The resolution step: when an output resolution is set (not 0) and differs
// from the rendering resolution, both sides are converted to it (truncated)
// and it becomes the resolution written. Nothing changes while the rendering
// resolution is unknown (0).
void ConvertBandResolution(PageOutputParams& params, BandSize& size);

// The fit step, when the fit is on and its factor is not 0: a band that is
// the whole page takes the fit mode's sides (1: width by the factor, the fit
// height; 2: the fit width, height by the factor; 3: both fit sides), any
// other band is scaled by the factor. A width made by the factor is rounded
// to nearest and then down to a multiple of 8; a height made by it is
// truncated. With `closing_conversion` the resolution step follows once more
// when the fit was applied.
void FitBandSize(PageOutputParams& params, BandSize& size, bool closing_conversion);

// The whole rule of the page-file library: zoom, resolution, fit with its
// closing conversion. May set the block's resolution.
BandSize ScaledBandSize(PageOutputParams& params);

// The scaler of a band for `scaling_method`: 1 resolution conversion; 2 the
// edge-repairing enlargement when the width grows beyond `band_width`, else
// the lightness-preserving reduction (darker); any other value nearest
// neighbour across, then down. The input is handed over: it heads the
// result (or is the result when no scaling is needed), and is ended when
// null is returned after a report.
RstRead* CreateBandScaler(RstRead* input, const BandSize& size, int scaling_method,
                          uint32_t band_width);

// The band bitmap `bits` (the block's band width and height, 1 bit, most
// significant bit first, 1 = black, rows of (width + 7) / 8 bytes) scaled by
// the rule and written to `path` as a page TIFF at the block's resolution.
// False when the band or its scaled size is empty or too large for an image,
// the scaler cannot be made or `path` cannot be written (no file is then left
// under the name). Raster-library reports pass through.
bool BandToTIFF(const void* bits, const char* path, PageOutputParams* params);

// An all-white band of `size` written to `path` at `res` dots per inch, as
// the white band that stands for skipped blank bands. False for a size
// that is empty or too large for an image, or a path that cannot be written.
bool WhiteBandTIFF(const BandSize& size, unsigned res, const char* path);

// The same with the size given (the TIFF-mode library sizes its bands its
// own way).
bool BandToTIFFSized(const void* bits, const char* path, const PageOutputParams& params,
                     const BandSize& size);
