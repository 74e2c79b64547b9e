/*
 * Picks at initiation the chain that lines are read through: the storage or the window over it,
 * with a bit reverser stacked on top if requested. Until initiate succeeds, source_ stays on the
 * bare storage, with neither window nor bit order applied.
 */
#include "raster/codec/RstReadData.h"

#include <new>

#include "raster/core/OutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstReadData::RstReadData(InputStorage* storage, const RstHeader& header, int64_t buffer_size,
                         bool bit_reverse, int64_t length)
    : bit_reverse_(bit_reverse),
      buffer_size_(buffer_size),
      window_(storage, storage->tell(), length < 0 ? storage->size() : length),
      header_(header),
      storage_(storage),
      source_(storage) {}

RstReadData::~RstReadData() = default;

bool RstReadData::initiate() {
  InputStorage* base = storage_;
  // The window is bypassed only when it spans the whole storage; a reader made at offset 100 goes
  // through it even when no length was given.
  if (window_.start() != 0 || window_.size() != storage_->size()) base = &window_;
  if (buffer_size_ > 0) {
    // A storage that buffers by itself is asked for a buffer of the size the
    // reader wants; others are read directly.
    if (auto* bufferable = dynamic_cast<Bufferable*>(storage_)) {
      bufferable->resize_buffer(buffer_size_);
    }
  }
  if (bit_reverse_) {
    reverser_.reset(new (std::nothrow) BitReverseInput(base));
    if (!reverser_) {
      rst_report(this, RST_STATUS_NO_MEMORY, "RstReadData::initiate()");
      return false;
    }
    base = reverser_.get();
  }
  source_ = base;
  return true;
}
