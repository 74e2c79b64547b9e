/*
 * Chooses between two in-place conversions by comparing byte orders.
 */
#include "raster/core/RstByteSwapper.h"

#include <bit>
#include <utility>

void rst_reverse_bytes(void* bytes, size_t n) {
  auto* b = static_cast<unsigned char*>(bytes);
  // The n > 1 test keeps n - 1 from wrapping at n = 0; for n = 3 bytes 0 and 2 swap and the middle
  // stays.
  for (size_t i = 0; n > 1 && i < n - 1 - i; ++i) std::swap(b[i], b[n - 1 - i]);
}

void rst_keep_bytes(void* /*bytes*/, size_t /*n*/) {}

RstByteSwapFunction rst_byte_swapper(int code) {
  const bool data_little = code == 1;
  const bool host_little = std::endian::native == std::endian::little;
  return data_little == host_little ? &rst_keep_bytes : &rst_reverse_bytes;
}

bool rst_set_byte_swapper(RstByteSwapFunction& slot, int code) {
  const bool was_identity = slot == &rst_keep_bytes;
  slot = rst_byte_swapper(code);
  return was_identity;
}
