#include "raster/codec/RstWriteData.h"

#include <new>

#include "raster/core/BitReverseOutput.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/OutputStorageBuffer.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstWriteData::RstWriteData(RstRead* input, OutputStorage* target, bool bit_reverse,
                           int64_t buffer_size)
    : RstWrite(input),
      bit_reverse_(bit_reverse),
      buffer_size_(buffer_size),
      target_(target),
      sink_(target) {}

RstWriteData::~RstWriteData() {
  // Normally released by end; a node deleted otherwise still flushes.
  bit_reverser_.reset();
  output_buffer_.reset();
}

bool RstWriteData::initiate() {
  sink_ = target_;
  const bool in_memory = dynamic_cast<MemoryOutputStorage*>(target_) != nullptr ||
                         dynamic_cast<ByteArrayOutputStorage*>(target_) != nullptr;
  if (buffer_size_ > 0 && !in_memory) {
    if (auto* own = dynamic_cast<Bufferable*>(target_)) {
      own->resize_buffer(buffer_size_);
    } else {
      output_buffer_.reset(new (std::nothrow) OutputStorageBuffer(target_, buffer_size_));
      if (!output_buffer_ || !output_buffer_->valid()) {
        output_buffer_.reset();
        rst_report(RST_STATUS_NO_MEMORY, "RstWriteData::initiate()");
        return false;
      }
      sink_ = output_buffer_.get();
    }
  }
  if (bit_reverse_) {
    bit_reverser_.reset(new (std::nothrow) BitReverseOutput<>(sink_));
    if (!bit_reverser_) {
      rst_report(RST_STATUS_NO_MEMORY, "RstWriteData::initiate()");
      return false;
    }
    sink_ = bit_reverser_.get();
  }
  return true;
}

bool RstWriteData::release_output() {
  if (!output_buffer_) return true;
  const int64_t position = output_buffer_->tell();
  output_buffer_.reset();  // writes the pending bytes to the target
  sink_ = target_;
  return target_->tell() == position;
}

void RstWriteData::end(RstRoot* from) {
  line_buffer_.reset();
  bit_reverser_.reset();
  sink_ = target_;
  const bool written = release_output();
  if (!written) status_ = RST_STATUS_IO_ERROR;
  RstRoot::end(from);
  // This node is not deleted while its own end runs, so the report may follow.
  if (!written) rst_report(RST_STATUS_IO_ERROR, "RstWriteData::end() - can't write data.");
}
