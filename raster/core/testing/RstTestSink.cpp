/*
 * Pulls lines from the input node and keeps a copy of each. initiate() sizes one buffer from the
 * input's line size, and every write() reuses it; until that buffer exists, write() returns 0.
 */
#include "raster/core/testing/RstTestSink.h"

#include <new>
#include <utility>

#include "raster/core/RstCreateEnd.h"

RstTestSink::RstTestSink(RstRead* input, RstTestLog* log, std::string name)
    : RstWrite(input), log_(log), name_(std::move(name)) {}

RstTestSink::~RstTestSink() { record("deleted"); }

RstTestSink* RstTestSink::create(RstRead* input, RstTestLog* log, const std::string& name) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstTestSink::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstTestSink(input, log, name), guard);
}

void RstTestSink::record(const char* event) {
  if (log_) log_->record(name_, event);
}

bool RstTestSink::initiate() {
  record("initiate");
  line_bytes_ = link()->line_bytes();
  if (line_bytes_ == 0) return false;
  line_.reset(new (std::nothrow) uint8_t[line_bytes_]);
  if (!line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstTestSink::initiate()");
    return false;
  }
  return true;
}

void RstTestSink::end(RstRoot* from) {
  record("end");
  RstRoot::end(from);
}

int RstTestSink::write() {
  RstRead* input = link();
  if (!input || !line_) return 0;
  const unsigned n = input->read(line_.get());
  if (n == 0) return 0;
  // Only the n bytes delivered are copied, so a short read stays visible as a shorter line.
  lines_.emplace_back(line_.get(), line_.get() + n);
  return 1;
}

size_t RstTestSink::write_all() {
  while (write() != 0) {
  }
  // Counts all lines recorded so far, including those from earlier single write() calls.
  return lines_.size();
}
