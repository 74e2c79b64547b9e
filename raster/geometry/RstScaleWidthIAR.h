// Integer-ratio width reduction of 8-bit raw lines: every target pixel is
// the mean, rounded half up, of `factor` consecutive source pixels, channel
// by channel; the source pixels after target width x factor are ignored.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthIAR : public RstScaleWidth {
 public:
  // Largest factor whose sums of 8-bit samples fit a 32-bit word.
  static constexpr uint32_t kMaxFactor = 0xFFFFFFFFu / 255;

  // Null input or factor 0: -2 "RstScaleWidthIAR::create()"; factor 1: the
  // input; factor above the source width: -2; raw 8-bit lines without a
  // colour map of 1, 3 or 4 samples go to RstScaleWidthIAR8, IAR24 or
  // IAR32; every other form: -3.
  static RstRead* create(RstRead* input, uint32_t factor);

 protected:
  RstScaleWidthIAR(RstRead* input, uint32_t factor);
  ~RstScaleWidthIAR() override = default;
  // Allocates the line buffer: -1 "RstScaleWidthIAR::initiate()".
  bool initiate() override;
  // Reads one input line and averages pixels of `n` bytes into `line`; the
  // output line bytes, or 0 for a short input line.
  unsigned average(void* line, uint32_t n);

 private:
  std::unique_ptr<uint8_t[]> line_;
  uint32_t factor_;
};

// The per-depth creates, in this order: null input or factor 0: -2 with the
// class's own text; factor 1: the input; factor above the source width or
// kMaxFactor: -2; bits other than 8, another number of samples, a colour map
// (IAR8 only) or coded lines: -3; then the new node.
class RstScaleWidthIAR8 : public RstScaleWidthIAR {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return average(line, 1); }

 protected:
  using RstScaleWidthIAR::RstScaleWidthIAR;
};

class RstScaleWidthIAR24 : public RstScaleWidthIAR {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return average(line, 3); }

 protected:
  using RstScaleWidthIAR::RstScaleWidthIAR;
};

class RstScaleWidthIAR32 : public RstScaleWidthIAR {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return average(line, 4); }

 protected:
  using RstScaleWidthIAR::RstScaleWidthIAR;
};
