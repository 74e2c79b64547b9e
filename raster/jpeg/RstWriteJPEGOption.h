// The options of the JPEG writer. RstWriteJPEGOption adds the resolution
// and the application-segment choice to the coding option;
// RstWriteJPEGOptionEx adds what only the writer's own pipeline uses: bit
// reversal of the output, the permission to let the encoder convert RGB to
// YCbCr itself, and the colour type to convert to. Both clone to an
// RstEncodeJPEGOption (the coding fields only).
#pragma once

#include <cstdint>

#include "raster/core/RstColorType.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"

class RstWriteJPEGOption : public RstEncodeJPEGOption {
 public:
  // Resolutions in dots per inch; the application segment is on.
  RstWriteJPEGOption(int x_resolution, int y_resolution, int quality, uint32_t sampling_code);
  RstWriteJPEGOption(const RstWriteJPEGOption& other) = default;
  RstWriteJPEGOption& operator=(const RstWriteJPEGOption& other) = default;
  ~RstWriteJPEGOption() override = default;

  int x_resolution;
  int y_resolution;
  // On: a JFIF APP0 segment for grey and YCbCr, a JPEG fax APP1 segment for
  // L*a*b* and L*; off: no application segment.
  bool application_header = true;
};

class RstWriteJPEGOptionEx : public RstWriteJPEGOption {
 public:
  // No bit reversal, direct conversion permitted, no target colour type.
  RstWriteJPEGOptionEx(int x_resolution, int y_resolution, int quality, uint32_t sampling_code);
  RstWriteJPEGOptionEx(const RstWriteJPEGOptionEx& other) = default;
  RstWriteJPEGOptionEx& operator=(const RstWriteJPEGOptionEx& other) = default;
  ~RstWriteJPEGOptionEx() override = default;

  // The standard write preset: 200 x 200 dpi, quality 75, no sub-sampling,
  // mode 1, application segment on, no bit reversal, direct conversion
  // permitted, no target colour type.
  static RstWriteJPEGOptionEx standard();

  // Takes the fields `option` has: table set and colour type, quality,
  // sub-sampling, mode, resolutions and application-segment flag, and when
  // it is an RstWriteJPEGOptionEx also bit reversal, permission and target.
  void assign(const RstWriteJPEGOption& option);

  // True when a target colour type other than "no colour space" is named.
  bool has_target() const {
    return target_color_type != nullptr && target_color_type != RstColorType::unknown();
  }

  bool bit_reverse = false;
  bool direct_conversion = true;
  const RstColorType* target_color_type = RstColorType::unknown();
};
