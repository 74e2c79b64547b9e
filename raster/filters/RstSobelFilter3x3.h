// Sobel edge strength in one direction: each output pixel is the magnitude
// of the 3 x 3 Sobel gradient at that pixel, at most 255. The input is one
// channel of 1 bit (filtered as 0/255) or 8 bits; the margins repeat the edge
// pixels.
#pragma once

#include <cstdint>

#include "raster/filters/RstFilter.h"

class RstSobelFilter3x3 : public RstFilter<1> {
 public:
  // Null input: -2 "RstSobelFilter3x3::create()"; other than raw lines of 1
  // or 8 bits x 1 sample, sample format 0 and no colour map: -3. Direction
  // 1: the horizontal filter; any other value: the vertical one.
  static RstRead* create(RstRead* input, char direction);

  unsigned read(void* line) override;

  // The gradient magnitude 0 .. 1020 at the middle of three consecutive
  // pixels of the rows above, at and below.
  virtual int gradient(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom) = 0;

 protected:
  explicit RstSobelFilter3x3(RstRead* input);
  ~RstSobelFilter3x3() override = default;
  // One output row from the three window rows (margins included).
  virtual void gradient_row(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom,
                            uint8_t* out, uint32_t width) = 0;

  // The shared create of the two directions: the checks with `text`, the
  // 1-bit input widened to 0/255, then `make` on the 8-bit node.
  template <class Filter>
  static RstRead* create_direction(RstRead* input, const char* text);
};

// |row above - row below|, weights 1 2 1: strong on horizontal edges.
class RstSobelFilter3x3Horizontal : public RstSobelFilter3x3 {
 public:
  static RstRead* create(RstRead* input);
  int gradient(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom) override;

 protected:
  using RstSobelFilter3x3::RstSobelFilter3x3;
  void gradient_row(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom, uint8_t* out,
                    uint32_t width) override;
};

// |column left - column right|, weights 1 2 1: strong on vertical edges.
class RstSobelFilter3x3Vertical : public RstSobelFilter3x3 {
 public:
  static RstRead* create(RstRead* input);
  int gradient(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom) override;

 protected:
  using RstSobelFilter3x3::RstSobelFilter3x3;
  void gradient_row(const uint8_t* top, const uint8_t* middle, const uint8_t* bottom, uint8_t* out,
                    uint32_t width) override;
};
