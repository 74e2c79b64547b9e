#include "raster/core/OutputTarget.h"

#include <new>

#include "raster/core/BitReverseOutput.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/OutputStorageBuffer.h"

OutputTarget::OutputTarget(OutputStorage* target) : target_(target), sink_(target) {}

// Normally released before; a writer deleted otherwise still flushes.
OutputTarget::~OutputTarget() { release(); }

bool OutputTarget::set_up(int64_t buffer_size, bool bit_reverse) {
  reverser_.reset();
  buffer_.reset();
  sink_ = target_;
  const bool in_memory = dynamic_cast<MemoryOutputStorage*>(target_) != nullptr ||
                         dynamic_cast<ByteArrayOutputStorage*>(target_) != nullptr;
  if (buffer_size > 0 && !in_memory) {
    if (auto* own = dynamic_cast<Bufferable*>(target_)) {
      own->resize_buffer(buffer_size);
    } else {
      buffer_.reset(new (std::nothrow) OutputStorageBuffer(target_, buffer_size));
      if (!buffer_ || !buffer_->valid()) {
        buffer_.reset();
        return false;
      }
      sink_ = buffer_.get();
    }
  }
  if (bit_reverse) {
    reverser_.reset(new (std::nothrow) BitReverseOutput<>(sink_));
    if (!reverser_) return false;
    sink_ = reverser_.get();
  }
  return true;
}

bool OutputTarget::release() noexcept {
  reverser_.reset();
  sink_ = target_;
  if (!buffer_) return true;
  bool written = false;
  try {
    const int64_t position = buffer_->tell();
    written = buffer_->sync() && target_->tell() == position;
  } catch (...) {
    // A write error of the target has been reported where it happened; the
    // bytes count as lost and are not tried again by the buffer's destructor.
    buffer_->drop_pending();
  }
  buffer_.reset();
  return written;
}
