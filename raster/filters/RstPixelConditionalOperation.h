// Conditional pixel operation: a destination, a 1-bit mask and a source. The
// mask and the source lie on each other at (x, y) in the destination;
// wherever a mask pixel is set the destination pixel under it becomes the
// source pixel under it, and every other destination pixel keeps its value.
// The output has the destination's header. The operator is opaque copy, in a
// 1-bit and an 8-bit form. The destination line is read straight into the
// caller's line and changed in place; rows outside the mask cost one
// destination read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"

enum class RstPixelOperator { Opaque };

class RstPixelConditionalOperationCommand {
 public:
  virtual ~RstPixelConditionalOperationCommand() = default;
  // The node for inputs {destination, mask, source} at (x, y); `unify` first
  // brings destination and source to common attributes.
  virtual RstRead* create(const std::vector<RstRead*>& inputs, int x, int y, bool unify) = 0;
};

template <RstPixelOperator Op>
class RstPixelConditionalOPCommand : public RstPixelConditionalOperationCommand {
 public:
  // Not three non-null inputs: -2 "RstPixelConditionalOPCommand<OPBin>::create()".
  // With `unify`, destination and source are conformed (error diffusion for
  // 1 bit) and expanded when the destination carries a colour map; the mask
  // is never converted.
  RstRead* create(const std::vector<RstRead*>& inputs, int x, int y, bool unify) override;
};

class RstPixelConditionalOperation : public RstCompose {
 public:
  // A null input: -2 "RstPixelConditionalOperation::create()". When the mask
  // and the source lie wholly outside the destination they are ended and the
  // destination is returned unchanged; otherwise the command's node.
  static RstRead* create(RstRead* destination, RstRead* mask, RstRead* source,
                         RstPixelConditionalOperationCommand& command, int x, int y);

  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return destination_line_bytes_; }

 protected:
  // Inputs {destination, mask, source}, the mask and source already clipped
  // to the destination, at (x, y) >= 0.
  RstPixelConditionalOperation(const std::vector<RstRead*>& inputs, uint32_t x, uint32_t y);
  ~RstPixelConditionalOperation() override = default;
  // The mask and source line blocks; -1 "RstPixelConditionalOperation::initiate()".
  bool initiate() override;
  // Reads the destination line into `line`; true when the row lies under the
  // mask and its mask and source lines were read. `ok` is false after a
  // short read.
  bool read_lines(uint8_t* line, bool& ok);

  uint32_t row_ = 0;
  std::unique_ptr<uint8_t[]> mask_line_;
  std::unique_ptr<uint8_t[]> source_line_;
  uint32_t destination_line_bytes_;
  uint32_t mask_line_bytes_;
  uint32_t source_line_bytes_;
  uint32_t mask_height_;
  uint32_t mask_width_;
  uint32_t x_;
  uint32_t y_;
  RstRead* destination_;
  RstRead* mask_;
  RstRead* source_;
};

template <RstPixelOperator Op>
class RstPixelConditionalOP {
 public:
  // Not three non-null inputs: -2 "RstPixelConditionalOP<OPBin>::create()".
  // Overlapping inputs go to the form of the destination's depth (1 or 8
  // bits; any other depth: -50 with the same text); otherwise the mask and
  // the source are ended and the destination is the result.
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);
  RstPixelConditionalOP() = delete;
};

template <RstPixelOperator Op>
class RstPixelConditionalOP1 : public RstPixelConditionalOperation {
 public:
  // Formats that do not match, or a destination not of 1 bit: -2
  // "RstPixelConditionalOP1<OPBin>::create()".
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y);
  unsigned read(void* line) override;

 protected:
  using RstPixelConditionalOperation::RstPixelConditionalOperation;
};

template <RstPixelOperator Op>
class RstPixelConditionalOP8 : public RstPixelConditionalOperation {
 public:
  // Formats that do not match, or a destination not of 8 bits: -2
  // "RstPixelConditionalOP8<OPBin>::create()".
  static RstRead* create(const std::vector<RstRead*>& inputs, int x, int y, unsigned samples);
  unsigned read(void* line) override;

 protected:
  RstPixelConditionalOP8(const std::vector<RstRead*>& inputs, uint32_t x, uint32_t y,
                         uint32_t samples)
      : RstPixelConditionalOperation(inputs, x, y), samples_(samples) {}

  uint32_t samples_;
};

// True when the mask and the source at (x, y) cover at least one destination
// pixel.
bool rst_conditional_overlaps(RstRead* destination, RstRead* mask, RstRead* source, int x, int y);
// The mask is 1 bit x 1 sample; the source has the destination's bits,
// samples and colour type; no input carries a colour map; all are raw.
bool rst_conditional_formats_match(const std::vector<RstRead*>& inputs);
// Clips the mask and the source to the part that lies inside a destination
// of width x height at (x, y), so that both have one size. False after a
// report, with both as they were; the caller holds them under a create
// guard, which keeps them alive when a made clip is ended again.
bool rst_conditional_clip(RstRead*& mask, RstRead*& source, uint32_t destination_width,
                          uint32_t destination_height, int x, int y);
