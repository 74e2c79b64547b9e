/*
 * Reads a raw line sample by sample from the base reader's source and puts each value in order as
 * it arrives.
 */
#include "raster/readers/RstReadRawDepth16.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"

RstRead* RstReadRawDepth16::create(InputStorage* storage, const RstHeader& header, unsigned stride,
                                   const int& byte_order, bool bottom_up, bool bit_reverse) {
  // The product is taken in 64 bits, so a width of 0x80000000 is checked as 4294967296 bytes and
  // not as 0.
  if (!check(storage, header, stride, uint64_t{header.width} * 2)) return nullptr;
  RstNodeHolder<RstReadRawDepth16> holder(new (std::nothrow) RstReadRawDepth16(
      storage, header, stride, byte_order, bottom_up, bit_reverse));
  return rst_create_end(holder);
}

RstReadRawDepth16::RstReadRawDepth16(InputStorage* storage, const RstHeader& header,
                                     unsigned stride, int byte_order, bool bottom_up,
                                     bool bit_reverse)
    : RstReadRaw(storage, header, header.width * 2, stride, bottom_up, bit_reverse),
      samples_(header.width),
      byte_order_(byte_order) {}

unsigned RstReadRawDepth16::read_line(void* line) {
  auto* bytes = static_cast<uint8_t*>(line);
  uint32_t i = 0;
  for (; i < samples_; ++i) {
    uint8_t* sample = bytes + size_t{i} * 2;
    // A sample cut short by the end of the data is not counted: with 5 bytes left the loop stops
    // at i = 2 and the line reports 4 bytes.
    if (source()->read(sample, 2) != 2) break;
    if (byte_order_ != 1) std::swap(sample[0], sample[1]);
  }
  return i * 2;
}
