#include "raster/codec/RstBitsGettableCodeBuffer.h"

unsigned RstBitsGettableCodeBuffer::refill(unsigned n) {
  RstCodeBuffer& b = buffer_;
  while (count_ <= 56) {
    if (top_up(acc_, count_)) break;  // eight bytes at once
    if (b.position_ < b.filled_) {
      acc_ |= static_cast<uint64_t>(b.buffer_[b.position_++]) << (56 - count_);
      count_ += 8;
      continue;
    }
    // The block is used up: ask for the next one only when the bits are
    // needed, so that the source is read no further than the decoder goes.
    if (count_ >= n || !b.next_block()) break;
  }
  return count_;
}
