/*
 * Makes one ring buffer per input, all or none, and moves them together. valid_ is set only after
 * the last ring is made, so a failure on the way leaves no rings and valid() false.
 */
#include "raster/segment/RstMultiRingBuffer.h"

#include <new>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstMultiRingBuffer::RstMultiRingBuffer(const std::vector<RstRead*>& inputs,
                                       const std::vector<RstRingBufferSpec>& specs) {
  constexpr const char* kText = "RstMultiRingBuffer::RstMultiRingBuffer()";
  if (inputs.size() != specs.size()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return;
  }
  try {
    rings_.reserve(inputs.size());
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, kText);
    return;
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::unique_ptr<RstRingBuffer> ring(new (std::nothrow)
                                            RstRingBufferOutlineCopy(inputs[i], specs[i]));
    if (!ring) {
      rst_report(RST_STATUS_NO_MEMORY, kText);
      rings_.clear();
      return;
    }
    if (!ring->valid()) {
      rings_.clear();
      return;
    }
    rings_.push_back(std::move(ring));
  }
  valid_ = true;
}

bool RstMultiRingBuffer::advance() {
  for (const auto& ring : rings_) {
    // The rings before the failing one have already moved, so the windows may no longer be in
    // step.
    if (!ring->advance()) return false;
  }
  // With no rings the loop cannot fail, so a failed construction is answered here.
  return valid_;
}

void RstMultiRingBuffer::restart() {
  for (const auto& ring : rings_) ring->restart();
}
