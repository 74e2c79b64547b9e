#include "raster/codec/RstBitsGettableCodeBuffer.h"

namespace {

uint64_t load_be64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

}  // namespace

unsigned RstBitsGettableCodeBuffer::refill(unsigned n) {
  RstCodeBuffer& b = buffer_;
  while (count_ <= 56) {
    if (b.filled_ - b.position_ >= 8) {
      // Eight bytes at once: whole bytes up to 56..63 bits are taken; the
      // bits of the next byte that also land in the accumulator are the ones
      // that byte will put there again when it is taken.
      acc_ |= load_be64(b.buffer_.get() + b.position_) >> count_;
      const unsigned bytes = (63 - count_) >> 3;
      b.position_ += bytes;
      count_ += bytes * 8;
      break;
    }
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
