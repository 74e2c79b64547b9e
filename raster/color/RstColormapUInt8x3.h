// Colour map of three 8-bit channels (red, green, blue) per entry.
#pragma once

#include <cstdint>

#include "raster/color/RstColormapUInt8.h"

class RstColormapUInt8x3 : public RstColormapUInt8 {
 public:
  explicit RstColormapUInt8x3(std::uint32_t entries) : RstColormapUInt8(3, entries) {}
  ~RstColormapUInt8x3() override = default;
};
