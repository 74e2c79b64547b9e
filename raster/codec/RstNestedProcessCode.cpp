/*
 * Coded bytes go from the input through source_ into buffer_, and read() copies them out within
 * part_left_; next_part() only sets the counters, so bytes already buffered open the next part.
 */
#include "raster/codec/RstNestedProcessCode.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"

RstNestedProcessCode* RstNestedProcessCode::create(RstRead* input, uint32_t bytes) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstNestedProcessCode::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstNestedProcessCode(input, bytes), guard);
}

bool RstNestedProcessCode::initiate() {
  if (!buffer_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

unsigned RstNestedProcessCode::read(void* line) {
  const unsigned wanted = std::min<unsigned>(part_left_, link()->line_bytes());
  const unsigned got = buffer_.get_bytes(static_cast<unsigned char*>(line), wanted);
  // Only bytes that came are counted, so an input that ends early leaves part_left_ above 0.
  part_left_ -= got;
  return got;
}

void RstNestedProcessCode::reset() {
  part_left_ = part_size_;
  buffer_.reset();
  link()->reset();
}

bool RstNestedProcessCode::next_part(uint32_t bytes) {
  part_size_ = part_left_ = bytes;
  return true;
}
