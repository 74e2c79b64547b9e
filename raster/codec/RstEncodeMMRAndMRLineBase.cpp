/*
 * Keeps a reference line beside the current one and makes it white before the first line and again
 * on reset.
 */
#include "raster/codec/RstEncodeMMRAndMRLineBase.h"

#include <new>

RstEncodeMMRAndMRLineBase::~RstEncodeMMRAndMRLineBase() = default;

uint64_t RstEncodeMMRAndMRLineBase::capacity_for(uint32_t width, uint32_t extra) {
  return (7 * uint64_t{width} + 85) / 8 + extra;
}

bool RstEncodeMMRAndMRLineBase::init() {
  if (!RstEncodeRLEToCCITTBW::init()) return false;
  reference_.reset(new (std::nothrow) int32_t[run_buffer_bytes() / 4]);
  if (!reference_) {
    fault_ = Fault::kNoMemory;
    return false;
  }
  make_white(reference_.get());
  return true;
}

void RstEncodeMMRAndMRLineBase::reset() {
  RstEncodeRLEToCCITTBW::reset();
  // After line swaps this buffer holds old changes; before `init` there is no buffer to fill.
  if (reference_) make_white(reference_.get());
}
