// Cache-blocked rotation by 90 and 270 degrees of raw 1-bit, 8-bit grey and
// 24-bit images. The base `RstRotate90Block` owns one band of E input lines
// (E the block edge) and the whole rotated image, both sides extended to a
// multiple of E; the per-depth kernels (RstRotate90Block_1, _8, _24) read the
// input band by band in their initiate and move each E x E tile, transposed,
// to its rotated place, so that reads and writes stay inside small squares of
// memory. Afterwards the lines are copied out of the rotated image.
//
// Both buffers are sized in checked 64-bit arithmetic. An input that ends
// early fails the create (-3 "RstRotate90Block::initiate()"): no line is
// handed out with pixels that were never set.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstRotate90.h"

class RstRotate90Block : public RstRotate90 {
 public:
  // Edge 32 for 1-bit input, 200 otherwise. A null node: -2
  // "RstRotate90Block::create()".
  static RstRead* create(RstRead* node, int32_t angle);
  // Normalises the angle; a null node: -2 "RstRotate90Block::create()". The
  // first kernel family that accepts (header, angle, edge) makes the node;
  // when none does, RstRotate90::create without the block flag turns it.
  static RstRead* create(RstRead* node, int32_t angle, uint32_t edge);

  unsigned read(void* line) override;

  // The block edge E and the extended width W' (a multiple of E).
  uint32_t edge() const { return edge_; }
  uint32_t extended_width() const { return ext_width_; }

 protected:
  RstRotate90Block(RstRead* input, int32_t angle, uint32_t edge);
  ~RstRotate90Block() override;
  // Allocates the band buffer and the rotated image (-1
  // "RstRotate90Block::initiate()") and swaps the output header. Nothing is
  // read here; the kernels override this, call it first and then run
  // rotate_all().
  bool initiate() override;

  // Reads every input band into the band buffer and hands each one to
  // rotate_band(); then sets the output origin and stride. A short input
  // line: output line bytes 0, -3 "RstRotate90Block::initiate()", false.
  bool rotate_all();
  // Moves band `band` (E rows of `band_pitch_` bytes in the band buffer, each
  // extended to W' pixels) to its place in the rotated image.
  virtual void rotate_band(const uint8_t* rows, uint32_t band) = 0;

  std::unique_ptr<uint8_t[]> rotated_;
  uint32_t edge_;
  const uint8_t* origin_ = nullptr;  // output line 0
  uint64_t stride_ = 0;              // bytes from one rotated line to the next
  uint32_t ext_width_ = 0;           // W'
  uint32_t ext_height_ = 0;          // H'
  uint64_t band_pitch_ = 0;          // bytes of one band row
};

// True when a kernel family takes the raw input of `header` turned by `angle`
// in blocks of `edge`: 1 bit x 1 sample (edge 8 to 32), 8 bits x 1 sample or
// 8 bits x 3 samples (edge 8 to 4096), at 90 or 270 degrees.
bool rst_block_rotation_accepts(const RstHeader& header, int32_t angle, uint32_t edge);

// 1 bit x 1 sample; the edge used is 8, 16 or 32 (8-11, 12-23, 24-32).
class RstRotate90Block_1 {
 public:
  static bool accepts(const RstHeader& header, int32_t angle, uint32_t edge);
  // -2 "RstRotate90Block_1::create()" for a null node or an input, angle or
  // edge the family does not take.
  static RstRead* create(RstRead* node, int32_t angle, uint32_t edge);
};

// 8 bits x 1 sample, edge 8 to 4096.
class RstRotate90Block_8 {
 public:
  static bool accepts(const RstHeader& header, int32_t angle, uint32_t edge);
  // -2 "RstRotate90Block_8::create()" as RstRotate90Block_1::create.
  static RstRead* create(RstRead* node, int32_t angle, uint32_t edge);
};

// 8 bits x 3 samples, edge 8 to 4096.
class RstRotate90Block_24 {
 public:
  static bool accepts(const RstHeader& header, int32_t angle, uint32_t edge);
  // -2 "RstRotate90Block_24::create()" as RstRotate90Block_1::create.
  static RstRead* create(RstRead* node, int32_t angle, uint32_t edge);
};

// A kernel node: the tiles of one depth moved at one angle.
template <uint32_t kBits, uint32_t kSamples, int32_t kAngle>
class RstRotate90BlockKernel : public RstRotate90Block {
 protected:
  RstRotate90BlockKernel(RstRead* input, uint32_t edge) : RstRotate90Block(input, kAngle, edge) {}
  bool initiate() override { return RstRotate90Block::initiate() && rotate_all(); }
  void rotate_band(const uint8_t* rows, uint32_t band) override;
};

// The kernel nodes. Each create: a null node -2 "<class>::create", an input
// or edge the class does not take -2 "<class>::create()".
class RstRotate90Block_1_90 : public RstRotate90BlockKernel<1, 1, 90> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};

class RstRotate90Block_1_270 : public RstRotate90BlockKernel<1, 1, 270> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};

class RstRotate90Block_8_90 : public RstRotate90BlockKernel<8, 1, 90> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};

class RstRotate90Block_8_270 : public RstRotate90BlockKernel<8, 1, 270> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};

class RstRotate90Block_24_90 : public RstRotate90BlockKernel<8, 3, 90> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};

class RstRotate90Block_24_270 : public RstRotate90BlockKernel<8, 3, 270> {
 public:
  static RstRead* create(RstRead* node, uint32_t edge);

 protected:
  using RstRotate90BlockKernel::RstRotate90BlockKernel;
};
