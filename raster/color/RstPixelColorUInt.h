// One pixel value and its values in other colour types: the pixel is read
// through a one-pixel pipeline (a raw reader over its samples, a widening to
// 8 bits for 1-bit pixels and the colour conversion to the target), which is
// kept and reset while the target stays the same. Also the black and the
// white of any colour type.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"

class RstColorType;

class RstPixelColorUInt {
 public:
  // A null colour type, one without a colour space, or fewer samples than
  // its channels: -2; bits other than 1 and 8, or 1 bit with more than one
  // channel: -50 (both "RstPixelColorUInt::RstPixelColorUInt()"). After such
  // a report the pixel converts to nothing: every result is the samples. A
  // 1-bit sample is 0 or not 0 (set).
  RstPixelColorUInt(const RstColorType* type, int bits, const std::vector<std::uint8_t>& samples);
  ~RstPixelColorUInt() = default;

  RstPixelColorUInt(const RstPixelColorUInt&) = delete;
  RstPixelColorUInt& operator=(const RstPixelColorUInt&) = delete;

  // The pixel's values in `type`, one byte per channel. A null type or one
  // without a colour space: -2 "RstPixelColorUInt::transform_to()". On that
  // or when no pipeline can be built, the last result is returned unchanged.
  const std::vector<std::uint8_t>& transform_to(const RstColorType* type);

  // 8-bit gray 0 and 255 in `type`.
  static std::vector<std::uint8_t> black(const RstColorType* type);
  static std::vector<std::uint8_t> white(const RstColorType* type);

  // The pipeline of the last conversion (null before the first) and its
  // target colour type.
  const RstRead* converter() const { return pipeline_.get(); }
  const RstColorType* target() const { return color_type_; }

 private:
  // The pipeline from the samples to `type`, or null after its report.
  RstRead* make_converter(const RstColorType* type);

  const RstColorType* color_type_;  // of the value last produced
  std::vector<std::uint8_t> result_;
  std::unique_ptr<RstRead, RstEnd> pipeline_;
  std::vector<std::uint8_t> line_;  // one line of the pipeline
  std::vector<std::uint8_t> samples_;
  RstHeader header_;  // all zero when the constructor refused the pixel
};
