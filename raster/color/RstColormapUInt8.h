// Colour map of 8-bit values, filled entry by entry: the packed array holds
// entry after entry, channel after channel, one byte each.
#pragma once

#include <cstdint>

#include "raster/core/RstColormap.h"

class RstColormapUInt8 : public RstColormap {
 public:
  // A map of zeroed entries; see RstColormap for a map that cannot be made.
  RstColormapUInt8(std::uint32_t channels, std::uint32_t entries)
      : RstColormap(8, channels, entries) {}
  ~RstColormapUInt8() override = default;

  // Stores the byte of one channel of one entry; false (nothing stored) for
  // an entry or channel outside the map or a map without its array.
  bool set(std::uint32_t entry, std::uint32_t channel, std::uint8_t value);
};
