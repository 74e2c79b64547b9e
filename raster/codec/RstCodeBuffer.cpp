/*
 * Hands out coded bytes from one block, going back to the source when position_ has caught up with
 * filled_. Requests may span blocks, and a short count means the data ended.
 */
#include "raster/codec/RstCodeBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

bool RstCodeBuffer::init(RstCodeSource* source, unsigned block_bytes) {
  source_ = source;
  block_bytes_ = std::max(block_bytes, 1u);
  filled_ = position_ = 0;
  buffer_.reset(new (std::nothrow) unsigned char[block_bytes_]);
  return source_ != nullptr && buffer_ != nullptr;
}

bool RstCodeBuffer::next_block() {
  // Cleared before the source is asked, so a failed read leaves both equal and the next request
  // asks again.
  position_ = 0;
  filled_ = 0;
  if (buffer_ == nullptr) return false;
  // A source must not claim more than the block holds; never trust it to.
  filled_ = std::min(source_->read_block(buffer_.get(), block_bytes_), block_bytes_);
  return filled_ != 0;
}

unsigned RstCodeBuffer::get_bytes(unsigned char* out, unsigned n) {
  unsigned done = 0;
  while (done < n) {
    if (position_ == filled_ && !next_block()) break;
    // With 7-byte blocks, n = 20 is served as 7, 7 and 6.
    const unsigned k = std::min(n - done, filled_ - position_);
    std::memcpy(out + done, buffer_.get() + position_, k);
    position_ += k;
    done += k;
  }
  return done;
}

unsigned RstCodeBuffer::skip_bytes(unsigned n) {
  unsigned done = 0;
  while (done < n) {
    if (position_ == filled_ && !next_block()) break;
    const unsigned k = std::min(n - done, filled_ - position_);
    position_ += k;
    done += k;
  }
  return done;
}
