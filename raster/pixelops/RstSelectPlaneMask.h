// Selects, pixel by pixel, between two images of one size and format under a
// mask of that size: where the mask selects, the output pixel is the other
// image's; elsewhere it is the base image's. A 1-bit mask selects where the
// bit is 1 (most significant bit first); an 8-bit mask where the sample is
// not 0 (no blending). The images are 8-bit raw lines of 1, 3 or 4 samples.
//
// Inputs, in order: mask, base image, other image. The output is the base
// image's header. The base image is read straight into the caller's line and
// only selected pixels are overwritten.
//
// Every create checks, with its own text: three non-null inputs (-2); equal
// sizes, raw lines on all three, 8-bit images of equal samples per pixel and
// colour type and equal colour maps (or none), a 1-sample mask of the
// create's depth (-3); then the depth and channel choice (-50).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"

class RstSelectPlaneMask : public RstCompose {
 public:
  // A mask of 1 bit: RstSelectPlaneMask1::create; 8 bits:
  // RstSelectPlaneMask8::create; any other depth: -50.
  static RstRead* create(const std::vector<RstRead*>& inputs);

  // The base image's header.
  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstSelectPlaneMask(const std::vector<RstRead*>& inputs);
  ~RstSelectPlaneMask() override = default;
  // The mask line and the other line; -1 "RstSelectPlaneMask::initiate()".
  bool initiate() override;
  // Reads the mask line, the base line into `line` and the other line:
  // false on any short read.
  bool read_inputs(uint8_t* line);

  uint32_t line_bytes_;
  std::unique_ptr<uint8_t[]> mask_line_;
  std::unique_ptr<uint8_t[]> other_line_;
  uint32_t width_;
  uint32_t mask_line_bytes_;
};

// An 8-bit mask.
class RstSelectPlaneMask8 : public RstSelectPlaneMask {
 public:
  // The base image's samples per pixel 1, 3 or 4 choose the leaf; other: -50.
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstSelectPlaneMask::RstSelectPlaneMask;
};

// A 1-bit mask.
class RstSelectPlaneMask1 : public RstSelectPlaneMask {
 public:
  // The base image's samples per pixel 1, 3 or 4 choose the leaf; other: -50.
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  explicit RstSelectPlaneMask1(const std::vector<RstRead*>& inputs)
      : RstSelectPlaneMask(inputs), tail_pixels_(width_ % 8) {}

  uint32_t tail_pixels_;
};

// The leaves: P bytes per pixel under an 8-bit mask.
template <uint32_t P>
class RstSelectPlaneNMask8 : public RstSelectPlaneMask8 {
 public:
  static RstRead* create(const std::vector<RstRead*>& inputs);
  unsigned read(void* line) override;

 protected:
  using RstSelectPlaneMask8::RstSelectPlaneMask8;
};

// P bytes per pixel under a 1-bit mask.
template <uint32_t P>
class RstSelectPlaneNMask1 : public RstSelectPlaneMask1 {
 public:
  static RstRead* create(const std::vector<RstRead*>& inputs);
  unsigned read(void* line) override;

 protected:
  using RstSelectPlaneMask1::RstSelectPlaneMask1;
};

using RstSelectPlane8Mask8 = RstSelectPlaneNMask8<1>;
using RstSelectPlane24Mask8 = RstSelectPlaneNMask8<3>;
using RstSelectPlane32Mask8 = RstSelectPlaneNMask8<4>;
using RstSelectPlane8Mask1 = RstSelectPlaneNMask1<1>;
using RstSelectPlane24Mask1 = RstSelectPlaneNMask1<3>;
using RstSelectPlane32Mask1 = RstSelectPlaneNMask1<4>;

extern template class RstSelectPlaneNMask8<1>;
extern template class RstSelectPlaneNMask8<3>;
extern template class RstSelectPlaneNMask8<4>;
extern template class RstSelectPlaneNMask1<1>;
extern template class RstSelectPlaneNMask1<3>;
extern template class RstSelectPlaneNMask1<4>;
