// Two-input operations on same-size run-length images, worked on the runs
// without expanding them to pixels. The common base reads one line of each
// input into its own blocks; its kinds combine them into the caller's line.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCompose.h"
#include "raster/core/RstHeader.h"

class RstPixelBinaryOperationSameSizeRLECommon : public RstCompose {
 public:
  // The first input's header.
  void header(RstHeader& header) override;
  // Both inputs in step.
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  // Links both inputs in list order. The node's line holds the first input's
  // line and never less than `least_line_bytes`, the most any result can take.
  RstPixelBinaryOperationSameSizeRLECommon(const std::vector<RstRead*>& inputs,
                                           uint64_t least_line_bytes);
  ~RstPixelBinaryOperationSameSizeRLECommon() override;
  // Allocates both line blocks; -1 "RstPixelBinaryOperation::initiate()".
  bool initiate() override;

  // Reads a line of input `i` into its block; its byte count, 0 when the
  // input gives none or more than its line size.
  unsigned read_input(size_t i);

  uint32_t line_bytes_;
  std::unique_ptr<int32_t[]> first_line_;
  std::unique_ptr<int32_t[]> second_line_;
  uint32_t input_bytes_[2];  // the inputs' own line sizes
  uint32_t width_;
};

// Same-size 1-bit run-length images (encode type 15): each input line is
// mended into the line form by the checked reader, then combined.
class RstPixelBinaryOperationSameSizeRLE1 : public RstPixelBinaryOperationSameSizeRLECommon {
 public:
  // The combined line's bytes; 0 when either input gives no line or the
  // result does not fit (reported).
  unsigned read(void* line) override;

 protected:
  explicit RstPixelBinaryOperationSameSizeRLE1(const std::vector<RstRead*>& inputs);
  ~RstPixelBinaryOperationSameSizeRLE1() override = default;

  // Writes the result of the two mended lines (`first_bytes` and
  // `second_bytes` bytes) into `line`; its byte count, 0 on failure.
  virtual unsigned combine_line(uint8_t* line, uint32_t first_bytes, uint32_t second_bytes) = 0;

  // Writes `assign` (a set operation of RstRLELine) of the two lines into
  // `line`; its byte count, 0 when the result does not fit (reported).
  using Assign = bool (RstRLELine::*)(RstRLELine&, RstRLELine&);
  unsigned combine_with(Assign assign, uint8_t* line, uint32_t first_bytes, uint32_t second_bytes);

  // The checks of the kinds' creates: -2 unless two inputs, -3 unless both
  // are 1-bit, 1-sample run-length images of one size and colour type.
  static bool inputs_ok(const std::vector<RstRead*>& inputs, const char* text);
  // The kinds' create: the checks, then a `Node` over the inputs.
  template <class Node>
  static RstRead* make(const std::vector<RstRead*>& inputs, const char* text);
};

// Intersection of the runs: a pixel is set where both images have it set.
class RstPixelAndSameSizeRLE1 : public RstPixelBinaryOperationSameSizeRLE1 {
 public:
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstPixelBinaryOperationSameSizeRLE1::RstPixelBinaryOperationSameSizeRLE1;
  unsigned combine_line(uint8_t* line, uint32_t first_bytes, uint32_t second_bytes) override;
};

// Union of the runs: a pixel is set where either image has it set.
class RstPixelOrSameSizeRLE1 : public RstPixelBinaryOperationSameSizeRLE1 {
 public:
  static RstRead* create(const std::vector<RstRead*>& inputs);

 protected:
  using RstPixelBinaryOperationSameSizeRLE1::RstPixelBinaryOperationSameSizeRLE1;
  unsigned combine_line(uint8_t* line, uint32_t first_bytes, uint32_t second_bytes) override;
};

// A 32-bit value run-length image (encode type 16, a label image) restricted
// to the set pixels of a same-size 1-bit run-length mask: every set pixel of
// the mask keeps the value of the value run covering it; all else is absent.
class RstPixelAndSameSizeRLEN32_RLE1 : public RstPixelBinaryOperationSameSizeRLECommon {
 public:
  // -2 unless two inputs; -3 unless equal sizes, one sample each, the first
  // 32-bit value runs and the second 1-bit runs. The header is the first's.
  static RstRead* create(const std::vector<RstRead*>& inputs);

  // The restricted line's bytes; 0 when either input gives no line, or, after
  // reporting -5 "RstPixelAndSameSizeRLEN32_RLE1::read()", when the result
  // would not fit the node's line.
  unsigned read(void* line) override;

 protected:
  using RstPixelBinaryOperationSameSizeRLECommon::RstPixelBinaryOperationSameSizeRLECommon;
};
