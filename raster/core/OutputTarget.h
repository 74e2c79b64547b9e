// The output set-up that every writer puts in front of its target storage: an
// output buffer (or the target's own buffer resized) unless the target is a
// memory or byte-array storage, and a bit reverser on top on request. The
// target itself stays the caller's and is never closed or deleted here.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"

class OutputStorageBuffer;

class OutputTarget {
 public:
  explicit OutputTarget(OutputStorage* target);
  ~OutputTarget();

  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Puts the decorators in place: a buffer of `buffer_size` bytes (none for 0
  // or less), then the bit reverser when `bit_reverse` is set. False when a
  // decorator cannot be allocated; the caller reports.
  bool set_up(int64_t buffer_size, bool bit_reverse);
  // Deletes the bit reverser, then flushes and deletes the buffer. False when
  // the buffered bytes did not all reach the target (a write error of the
  // target has then been reported by the target; it is not thrown from here).
  bool release() noexcept;

  // Where a writer writes: the top decorator, or the target itself.
  OutputStorage* sink() const { return sink_; }
  OutputStorage* target() const { return target_; }

 private:
  OutputStorage* target_;
  OutputStorage* sink_;
  std::unique_ptr<OutputStorageBuffer> buffer_;
  std::unique_ptr<OutputStorage> reverser_;
};
