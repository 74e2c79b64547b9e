// Lightness-preserving reduction: thin dark (or light) detail survives.
// RstScaleLightness8xNR<T> is a two-input node over an 8-bit image (any
// number of samples) and its 8-bit grey lightness of the same size: every
// target pixel is a whole copy of the image pixel whose lightness is the
// best of its block under T (std::less: the darkest; std::greater: the
// lightest); among equal values the first met wins (earlier line, then
// leftmost pixel). RstScaleLightness::create picks the bilevel AND and OR
// scalers for 1-bit images and builds the lightness chain for 8-bit ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"

template <class T>
class RstScaleLightness8xNR : public RstCompose {
 public:
  // `inputs`: the image (8 bits per sample, raw) and its lightness (8-bit
  // gray, 1 sample, raw, no colour map, the image's size). In this order: not
  // exactly two inputs, a null one, a width or height of 0, or sizes of
  // 524,288 or more: -2 "RstScaleLightness8xNR<T>::create()"; the image's
  // own size: the lightness is ended and the image returned; an enlargement
  // in either direction: -2 "RstScaleLightness8xNR<T>::creat()"; inputs
  // other than described: -3 "RstScaleLightness8xNR<T>::creat()"; then the
  // new node.
  static RstRead* create(const std::vector<RstRead*>& inputs, uint32_t width, uint32_t height);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  // Resets both inputs and starts again at the first target line.
  void reset() override;
  unsigned line_bytes() override { return target_width_ * pixel_bytes_; }

 protected:
  RstScaleLightness8xNR(const std::vector<RstRead*>& inputs, uint32_t width, uint32_t height);
  ~RstScaleLightness8xNR() override = default;
  // Allocates the lines, the best values and the span table, and fills the
  // table; -1 "RstScaleLightness8xNR<T>::RstScaleLightness8xNR()" when they
  // cannot be had.
  bool initiate() override;

 private:
  // Reads the next line of both inputs; false unless both are whole.
  bool read_pair();
  // Scans the lightness line over every span; the first line of a block
  // (`first`) sets the best values, later ones only replace them by better
  // ones. Copies the chosen image pixels into `out`.
  void scan(uint8_t* out, bool first);

  std::unique_ptr<uint8_t[]> image_line_;
  std::unique_ptr<uint8_t[]> lightness_line_;
  std::unique_ptr<uint8_t[]> best_;
  std::unique_ptr<uint32_t[]> spans_;  // first source pixel of each target pixel, and the end
  uint32_t source_width_;
  uint32_t source_height_;
  uint32_t target_width_;
  uint32_t target_height_;
  uint32_t pixel_bytes_;
  uint32_t image_line_bytes_;
  uint32_t lightness_line_bytes_;
  uint32_t lines_delivered_ = 0;
  uint32_t position_ = 0;  // source line where the target line starts, 12 fraction bits
  uint32_t step_;          // source lines per target line, 12 fraction bits
};

extern template class RstScaleLightness8xNR<std::less<unsigned char>>;
extern template class RstScaleLightness8xNR<std::greater<unsigned char>>;

class RstScaleLightness {
 public:
  // A null input, width 0 or height 0: -2 "RstScaleLightness::create()";
  // bits other than 1 or 8, or a 1-bit input without a colour type: -3 with
  // the same text. 1 bit: the AND scaler for gray (0 = black) and the OR
  // scaler for other colour types when `darker`, the other way round when
  // not (so with `darker` black wins in either polarity). 8 bits: nearest
  // neighbour up to at least the target size (a negative width mirrors),
  // a tee, the grey conversion of one reader as the lightness, and the
  // std::less (`darker`) or std::greater lightness node.
  static RstRead* create(RstRead* input, int width, uint32_t height, bool darker);
};
