// One window of lines per input for a stage that reads several inputs in
// step: a ring buffer (RstRingBufferOutlineCopy, margins and lines beyond
// the image repeating the outermost pixels) per input, each with its own
// window. It owns the ring buffers, never the inputs.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstRead.h"
#include "raster/core/RstRingBuffer.h"

class RstMultiRingBuffer {
 public:
  // Window specs and inputs in differing numbers: -2
  // "RstMultiRingBuffer::RstMultiRingBuffer()"; the list or a ring buffer
  // that cannot be made: -1 with the same text. A ring buffer refuses its
  // input on its own (-3 for other than 8-bit raw lines). Any failure
  // leaves valid() false.
  RstMultiRingBuffer(const std::vector<RstRead*>& inputs,
                     const std::vector<RstRingBufferSpec>& specs);

  RstMultiRingBuffer(const RstMultiRingBuffer&) = delete;
  RstMultiRingBuffer& operator=(const RstMultiRingBuffer&) = delete;

  bool valid() const { return valid_; }
  uint32_t count() const { return static_cast<uint32_t>(rings_.size()); }
  RstRingBuffer& ring(uint32_t i) const { return *rings_[i]; }

  // Slides every window down one line; false when one cannot.
  bool advance();
  // Forgets the lines of every window; the caller resets the inputs.
  void restart();

 private:
  bool valid_ = false;
  std::vector<std::unique_ptr<RstRingBuffer>> rings_;
};
