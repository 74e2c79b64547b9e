/*
 * Sets a push writer's output up once and takes it down in a fixed order: the coder's last bytes,
 * the flush, then deletion.
 */
#include "raster/core/RstPushWrite.h"

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstPushWrite::RstPushWrite(OutputStorage* target, const RstHeader& header, int32_t bit_reverse,
                           int64_t buffer_size)
    : header_(header),
      bit_reverse_(bit_reverse),
      buffer_size_(buffer_size),
      output_(target),
      watch_(target) {}

RstPushWrite::~RstPushWrite() = default;

bool RstPushWrite::initiate_once() {
  if (initiated_) return true;
  // Set before the attempt, so after a failed initiate() a second call still returns true.
  initiated_ = true;
  return initiate();
}

bool RstPushWrite::initiate() {
  if (!output_.set_up(buffer_size_, bit_reverse_ == 1)) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPushWrite::initiate()");
    return false;
  }
  watch_.watch(output_.sink());
  return true;
}

bool RstPushWrite::release() noexcept {
  finish();
  watch_.watch(nullptr);
  const bool flushed = output_.release();
  const bool written = flushed && !watch_.lost();
  // The result is already in a local, since the members go with the object.
  delete this;
  return written;
}

void RstPushWrite::end() {
  if (!release()) rst_report(RST_STATUS_IO_ERROR, "RstPushWrite::end() - can't write data.");
}
