/*
 * Drives a page strip by strip: write() forwards to the current sink, and a sink that returns 0
 * with a positive status gives way to the next strip. Once stopped_ is set, by a failure or
 * because no strip could be started, write() returns 0 at once.
 */
#include "raster/tiff/RstWriteTiles.h"

#include <exception>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

void RstWriteTilesBase::end_strip() {
  RstWrite* writer = strip_writer_;
  // Cleared before end() so that an exception from it cannot leave a stale pointer to be ended
  // again.
  strip_writer_ = nullptr;
  if (writer != nullptr) writer->end();
}

const RstTileSpec* RstWriteTilesBase::next_strip_spec() {
  if (!strips_remain()) return nullptr;
  return &(*strip_table_)[next_spec_++];
}

RstWriteTiles::RstWriteTiles(RstNestedProcess* view, OutputStorage* storage,
                             CountedPointer<RstTileSpecArray> strip_table)
    : RstWrite(view), RstWriteTilesBase(storage, std::move(strip_table)) {}

void RstWriteTiles::fail(int code, const char* text) {
  stopped_ = true;
  // The first failure's code is kept; later ones only stop the loop.
  if (status_ <= 0) return;
  status_ = code;
  rst_report(this, code, text);
}

void RstWriteTiles::fail_reported(int code) {
  stopped_ = true;
  // A positive code does not denote failure, so it is replaced.
  if (status_ > 0) status_ = code <= 0 ? code : RST_STATUS_NOT_POSSIBLE;
}

int RstWriteTiles::write() {
  if (stopped_) return 0;
  if (strip_writer_ == nullptr && !next_strip()) {
    stopped_ = true;
    return 0;
  }
  for (;;) {
    const int r = strip_writer_->write();
    if (r != 0) return r;
    if (strip_writer_->status() <= 0) {
      fail_reported(strip_writer_->status());
      return 0;
    }
    if (!next_strip()) {
      stopped_ = true;
      return 0;
    }
  }
}

void RstWriteTiles::end(RstRoot* from) {
  // A report thrown while the strip's chain ends must not keep the writer
  // and its input chain from ending; it is passed on afterwards.
  std::exception_ptr pending;
  try {
    end_strip();
  } catch (...) {
    pending = std::current_exception();
  }
  if (link() != nullptr) view()->set_finished();
  RstRoot::end(from);
  // The writer is already deleted here, so only the local may be used.
  if (pending) std::rethrow_exception(pending);
}
