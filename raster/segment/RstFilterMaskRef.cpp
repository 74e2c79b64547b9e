/*
 * Moves one window of lines per input down the image in step, so that a derived stage can compute
 * each output line from them. initiate makes the rings and has to succeed before advance, skip or
 * reset, which use them unchecked.
 */
#include "raster/segment/RstFilterMaskRef.h"

#include <new>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstFilterMaskRef::RstFilterMaskRef(const std::vector<RstRead*>& inputs,
                                   const RstRingBufferSpec& window)
    : window_(window) {
  const RstHeader h(*inputs[0]);
  width_ = h.width;
  height_ = h.height;
  line_bytes_ = inputs[0]->line_bytes();
  for (RstRead* input : inputs) add_link(input);
}

RstFilterMaskRef::~RstFilterMaskRef() = default;

bool RstFilterMaskRef::initiate() {
  std::vector<RstRead*> inputs;
  std::vector<RstRingBufferSpec> specs;
  try {
    for (size_t i = 0; i < link_count(); ++i) inputs.push_back(link(i));
    specs.assign(inputs.size(), window_);
  } catch (const std::bad_alloc&) {
    rst_report(RST_STATUS_NO_MEMORY, "RstFilterMaskRef::initiate()");
    return false;
  }
  rings_.reset(new (std::nothrow) RstMultiRingBuffer(inputs, specs));
  if (!rings_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstFilterMaskRef::initiate()");
    return false;
  }
  return rings_->valid();
}

bool RstFilterMaskRef::advance() {
  if (row_ >= height_ || !rings_->advance()) return false;
  // Counted only once the windows have moved, so row() names the line they now stand on.
  ++row_;
  return true;
}

unsigned RstFilterMaskRef::skip(unsigned n) {
  unsigned done = 0;
  while (done < n && advance()) ++done;
  return done;
}

void RstFilterMaskRef::reset() {
  row_ = 0;
  // The rings still hold lines from the old position, so rewinding the inputs alone would not be
  // enough.
  rings_->restart();
  for (size_t i = 0; i < link_count(); ++i) link(i)->reset();
}
