/*
 * Stores single bytes in a packed colour map, refusing positions outside it.
 */
#include "raster/color/RstColormapUInt8.h"

bool RstColormapUInt8::set(std::uint32_t entry, std::uint32_t channel, std::uint8_t value) {
  if (!data() || entry >= entries() || channel >= channels()) return false;
  // Widened to 64 bits before multiplying, so the offset cannot wrap.
  data()[std::uint64_t{entry} * channels() + channel] = value;
  return true;
}
