// Sampled images of a PDF page in device space. An image fills the unit
// square of its transform, row 0 at the top (y = 1); ImagePlacement finds the
// image pixel under a device pixel's centre, so that an image or a mask can
// be resampled onto device pixels whatever its turn. The readers check the
// image's size before they allocate; the rows a cut-short image lacks are
// samples of 0, and hidden in masks.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi_types.h"

class Stream;
class GfxImageColorMap;

namespace platform::gdi {

// Largest image read, in bytes of its decoded form.
inline constexpr std::uint64_t kMaxImageBytes = std::uint64_t{1} << 28;

class ImagePlacement {
 public:
  // False for a transform that squeezes the square to nothing, or an image
  // of no pixels.
  bool init(const double* ctm, int width, int height);
  // The whole pixels the image covers, unclipped (held within +-2^24).
  RECTL bounds() const { return bounds_; }
  // True when the image's rows run along the device's rows (no turn or slant).
  bool upright() const { return upright_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The image pixel whose area holds the centre of device pixel (x, y).
  bool pixel_at(LONG x, LONG y, int* column, int* row) const;

 private:
  double inv_[6] = {};  // device point to the unit square
  int width_ = 0, height_ = 0;
  RECTL bounds_{};
  bool upright_ = false;
};

// The samples of an image, one byte a component, `comps` a pixel. False
// when the size passes kMaxImageBytes.
bool read_samples(Stream* str, int width, int height, int comps, int bits,
                  std::vector<BYTE>* samples);
// Samples made into rows of blue, green, red bytes, `row_bytes` apart (at
// least 3 × width).
void colour_rows(const std::vector<BYTE>& samples, int width, int height, GfxImageColorMap* colours,
                 std::uint64_t row_bytes, BYTE* out);
// The image's rows read and made into blue, green, red rows as colour_rows
// does, without holding the samples. False when the size passes
// kMaxImageBytes (nothing is read then).
bool read_colour_rows(Stream* str, int width, int height, GfxImageColorMap* colours,
                      std::uint64_t row_bytes, BYTE* out);

// One row of samples made into blue, green, red bytes: a colour map whose
// space gives each of red, green and blue from one component (DeviceGray,
// DeviceRGB) is looked up in tables made once, any other goes through the
// map for each pixel.
class RowColours {
 public:
  explicit RowColours(GfxImageColorMap* colours);
  void row(const BYTE* in, int width, BYTE* out) const;

 private:
  GfxImageColorMap* colours_;
  int comps_;
  bool tables_ = false;
  BYTE red_[256] = {}, green_[256] = {}, blue_[256] = {};
};

// One byte a pixel, 1 where the image shows. A stencil (1-bit) mask shows
// where its sample is 0, or 1 when `invert`; a soft mask where its grey is
// at least one half. False when the size passes kMaxImageBytes.
bool read_stencil(Stream* str, int width, int height, bool invert, std::vector<BYTE>* visible);
bool read_soft_mask(Stream* str, int width, int height, GfxImageColorMap* greys,
                    std::vector<BYTE>* visible);
// One byte a pixel of the samples, 0 where every component lies within
// the ranges of a colour key mask (pairs of low and high per component).
void colour_key(const std::vector<BYTE>& samples, int width, int height, int comps,
                const int* ranges, std::vector<BYTE>* visible);

// The device pixels of `window` whose image pixel shows, as bands (see
// eng_region.h); `visible` has a byte for each pixel of the placement.
bool visible_bands(const ImagePlacement& placement, const std::vector<BYTE>& visible,
                   const RECTL& window, std::vector<RECTL>* bands);

}  // namespace platform::gdi
