#include "raster/core/RstPushPullWriteBridge.h"

#include <climits>
#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

RstPushPullWriteBridge* RstPushPullWriteBridge::create(RstRead* input, RstPushWrite* pusher,
                                                       OutputStorage* target) {
  RstCreateGuard guard(input);
  if (!input || !pusher || !target) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPushPullWriteBridge::create()");
    return nullptr;
  }
  const unsigned line_bytes = input->line_bytes();
  if (line_bytes == 0) {
    rst_report(RST_STATUS_BAD_LINK, "RstPushPullWriteBridge::create()");
    return nullptr;
  }
  return rst_create_end(
      new (std::nothrow) RstPushPullWriteBridge(input, line_bytes, pusher, target), guard);
}

RstPushPullWriteBridge::RstPushPullWriteBridge(RstRead* input, unsigned line_bytes,
                                               RstPushWrite* pusher, OutputStorage* target)
    : RstWrite(input), line_bytes_(line_bytes), pusher_(pusher), target_(target) {}

RstPushPullWriteBridge::~RstPushPullWriteBridge() {
  // Normally released by end; a bridge deleted otherwise must not leak it.
  if (pusher_) std::exchange(pusher_, nullptr)->release();
}

bool RstPushPullWriteBridge::initiate() {
  // The writer becomes the bridge's only once the bridge can run.
  RstPushWrite* pusher = std::exchange(pusher_, nullptr);
  line_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPushPullWriteBridge::initiate()");
    return false;
  }
  pusher_ = pusher;
  return true;
}

void RstPushPullWriteBridge::header(RstHeader& header) {
  if (pusher_) {
    pusher_->header(header);
  } else {
    header = RstHeader();
  }
}

int RstPushPullWriteBridge::write() {
  if (!pusher_ || !line_ || stopped_) return 0;
  const int64_t start = target_->tell();
  for (;;) {
    if (link()->read(line_.get()) != line_bytes_) {
      // The writer may still complete its output from here.
      if (!input_ended_) {
        input_ended_ = true;
        pusher_->input_ended();
        // A writer whose output cannot be complete without the missing lines
        // fails here.
        if (pusher_->status() <= 0) status_ = pusher_->status();
      }
      break;
    }
    if (pusher_->write(line_.get()) == 0) {
      // A refused line is not fed again, and the lines after it would make
      // a broken image: the steps end here.
      stopped_ = true;
      if (pusher_->status() <= 0) status_ = pusher_->status();
      break;
    }
    if (target_->tell() != start) break;
  }
  const int64_t written = target_->tell() - start;
  if (written <= 0) return 0;
  return written > INT_MAX ? INT_MAX : static_cast<int>(written);
}

void RstPushPullWriteBridge::end(RstRoot* from) {
  bool written = true;
  if (pusher_) written = std::exchange(pusher_, nullptr)->release();
  line_.reset();
  if (!written) status_ = RST_STATUS_IO_ERROR;
  RstRoot::end(from);
  // This node is not deleted while its own end runs, so the report may follow.
  if (!written) {
    rst_report(RST_STATUS_IO_ERROR, "RstPushPullWriteBridge::end() - can't write data.");
  }
}
