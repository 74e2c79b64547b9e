/*
 * Turns a 1-bit black band in memory into a TIFF of its output size. BandToTIFF first works out
 * the size from zoom, resolution and fit, then BandToTIFFSized reads the raw bits, passes them
 * through the scaler chosen by scalingMethod and writes the file. The size functions share the
 * parameter block: a resolution conversion also changes its resolution, which the writer later
 * stamps on the TIFF, so sizing must come before writing. Sizes out of range are not reported
 * while computing but refused before scaling.
 */
#include "tiffops/common/BandImage.h"

#include <cmath>
#include <limits>
#include <memory>

#include "raster/codec/RstReadRawFromByteArray.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstLCAI.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleLightness.h"
#include "raster/geometry/RstScaleRescon.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "tiffops/common/PageOperations.h"
#include "tiffops/common/PagePipeline.h"

namespace {

using Chain = PageChain;

constexpr int64_t kMaxSide = std::numeric_limits<int32_t>::max();

// trunc(value x factor + 0.5) rounded down to a multiple of 8; a result
// that is no number or beyond an image side becomes 0 (refused later).
int64_t fit_width(int64_t value, double factor) {
  const double w = std::trunc(static_cast<double>(value) * factor + 0.5);
  // Written as a negated range test so that a NaN, for which each comparison is false, is caught
  // too; converting it to an integer would be undefined.
  if (!(w >= 0.0 && w <= static_cast<double>(kMaxSide))) return 0;
  const auto n = static_cast<int64_t>(w);
  return n - n % 8;
}

int64_t fit_height(int64_t value, double factor) {
  // Unlike the width, the height is neither rounded nor aligned: 101 x 0.5 gives 50.
  const double h = std::trunc(static_cast<double>(value) * factor);
  if (!(h >= 0.0 && h <= static_cast<double>(kMaxSide))) return 0;
  return static_cast<int64_t>(h);
}

bool usable(const BandSize& size) {
  return size.width >= 1 && size.height >= 1 && size.width <= kMaxSide && size.height <= kMaxSide;
}

}  // namespace

// The two zooms trade places when exactly one of these holds: the page is not upright, or the
// paper settings swap it. A landscape page with a swap thus uses them as given. A square page
// counts as not upright.
BandSize BandZoomSize(const PageOutputParams& params) {
  const bool upright = params.pageWidth < params.pageHeight;
  const bool swapped =
      params.paperClass != 2 && params.paperClass != 3 && params.paperListMode == 2;
  const bool as_given = upright != swapped;
  const int64_t zoom_x = as_given ? params.zoomX : params.zoomY;
  const int64_t zoom_y = as_given ? params.zoomY : params.zoomX;
  // Zooms are thousandths and the result is truncated: 707 x 100 / 1000 gives 70. The 64-bit zoom
  // keeps the product from overflowing 32 bits.
  return {zoom_x * params.bandWidth / 1000, zoom_y * params.bandHeight / 1000};
}

void ConvertBandResolution(PageOutputParams& params, BandSize& size) {
  const int64_t out = params.outputResolution, render = params.deviceResolution;
  if (out == 0 || render == 0 || out == render) return;
  // Multiplies before dividing, as 400 / 600 alone would be 0 in integers.
  size.width = out * size.width / render;
  size.height = out * size.height / render;
  params.resolution = params.outputResolution;
}

void FitBandSize(PageOutputParams& params, BandSize& size, bool closing_conversion) {
  const double factor = params.zoomFactor;
  if (params.zoomToA3 != 1 || factor == 0.0) return;
  // Only a band as tall as the page can take the fixed zoomWidth or zoomHeight; a partial band
  // scales both sides by the factor.
  if (params.pageHeight == params.bandHeight) {
    switch (params.zoomFit) {
      case 1:
        size.width = fit_width(size.width, factor);
        size.height = params.zoomHeight;
        break;
      case 2:
        size.width = params.zoomWidth;
        size.height = fit_height(size.height, factor);
        break;
      case 3:
        size.width = params.zoomWidth;
        size.height = params.zoomHeight;
        break;
      default:
        break;
    }
  } else {
    size.width = fit_width(size.width, factor);
    size.height = fit_height(size.height, factor);
  }
  if (closing_conversion) ConvertBandResolution(params, size);
}

BandSize ScaledBandSize(PageOutputParams& params) {
  BandSize size = BandZoomSize(params);
  ConvertBandResolution(params, size);
  FitBandSize(params, size, true);
  return size;
}

// Takes over input, on failure too, so the caller must not use it afterwards. The chain holds each
// stage until release hands the finished one back.
RstRead* CreateBandScaler(RstRead* input, const BandSize& size, int scaling_method,
                          uint32_t band_width) {
  Chain chain(input);
  if (!chain || !usable(size)) return nullptr;
  const int width = static_cast<int>(size.width);
  const auto height = static_cast<uint32_t>(size.height);
  switch (scaling_method) {
    case 1:
      if (!extend_chain(chain, RstScaleRescon::create(chain.get(), width, height))) return nullptr;
      break;
    case 2:
      // Width alone picks the scaler: an unchanged width goes to RstScaleLightness even when the
      // height grows.
      if (size.width > band_width) {
        const RstLCAIOption option{1, 0, 0.5f};
        if (!extend_chain(chain, RstScaleRIELCAI::create(chain.get(), width, height, &option))) {
          return nullptr;
        }
      } else if (!extend_chain(chain,
                               RstScaleLightness::create(chain.get(), width, height, true))) {
        return nullptr;
      }
      break;
    default:
      if (!extend_chain(chain, RstScaleWidthNN::create(chain.get(), width)) ||
          !extend_chain(chain, rst_scale_height_nn(chain.get(), height))) {
        return nullptr;
      }
      break;
  }
  return chain.release();
}

bool BandToTIFFSized(const void* bits, const char* path, const PageOutputParams& params,
                     const BandSize& size) {
  if (bits == nullptr || path == nullptr || params.bandWidth == 0 || params.bandHeight == 0 ||
      !usable(size)) {
    return false;
  }
  const RstHeader header(params.bandWidth, params.bandHeight, 1, 1, RstEncodeType::kRaw,
                         RstColorType::gray_reverse());
  // Rows are padded to whole bytes: 50 pixels take 7.
  const unsigned stride = (params.bandWidth + 7) / 8;
  Chain chain(RstReadRawFromByteArray::create(bits, header, stride, false, false));
  if (!chain) return false;
  RstRead* scaled = CreateBandScaler(chain.release(), size, params.scalingMethod, params.bandWidth);
  if (scaled == nullptr) return false;
  return write_page_tiff(scaled, params.resolution, params.resolution, path);
}

bool WhiteBandTIFF(const BandSize& size, unsigned res, const char* path) {
  return usable(size) &&
         MakeBlankTIFF(static_cast<int>(size.width), static_cast<int>(size.height), res, res, path);
}

bool BandToTIFF(const void* bits, const char* path, PageOutputParams* params) {
  if (params == nullptr) return false;
  // Must run before the write, since it may change the resolution that BandToTIFFSized puts into
  // the file.
  const BandSize size = ScaledBandSize(*params);
  return BandToTIFFSized(bits, path, *params, size);
}
