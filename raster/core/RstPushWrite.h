// Base of the push writers: objects, not nodes, that take image lines pushed
// at them one by one and write the coded result to an OutputStorage. The
// pipeline feeds them through RstPushPullWriteBridge. A push writer holds the
// header of its coded output (a copy of its input header whose encode type
// the subclass sets) and the target, which it sets up once (output buffer,
// bit reversal) and never closes or deletes.
//
// Life: made by a subclass's create, initiated once (rst_create_end of a
// holder), lines pushed, then ended through end() or release(), which
// complete the coded output and delete the writer. The destructor is not
// public.
#pragma once

#include <cstdint>

#include "raster/core/LossWatchOutput.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/OutputTarget.h"
#include "raster/core/RstHeader.h"

class RstPushWrite {
 public:
  // Buffer size of every push writer of the library.
  static constexpr int64_t kBufferBytes = 8192;

  RstPushWrite(const RstPushWrite&) = delete;
  RstPushWrite& operator=(const RstPushWrite&) = delete;

  // Pushes one line; returns its size in bytes when taken, 0 when refused.
  virtual unsigned write(const void* line) = 0;
  // The header of the coded output.
  virtual void header(RstHeader& header) { header = header_; }
  // Completes the coded output, flushes and deletes the writer. Bytes that
  // could not be written are reported afterwards as -11
  // "RstPushWrite::end() - can't write data.".
  void end();
  // The same without a report: false when bytes could not be written. Never
  // throws, so a node may call it from its own end or destructor.
  bool release() noexcept;

  // Calls initiate() the first time; later calls return true.
  bool initiate_once();
  bool initiated() const { return initiated_; }
  // 1 until a line is refused for a failure; then the failure's code.
  int32_t status() const { return status_; }
  // Told once by the feeding node when its input ended before the header's
  // height. A writer whose output is only complete with every line (the JBIG
  // streams) codes the missing lines here. Default: nothing.
  virtual void input_ended() {}

 protected:
  // `bit_reverse` 1 reverses the bit order of every output byte; a buffer
  // size of 0 or less writes unbuffered.
  RstPushWrite(OutputStorage* target, const RstHeader& header, int32_t bit_reverse,
               int64_t buffer_size);
  virtual ~RstPushWrite();

  // Sets the target up; -1 "RstPushWrite::initiate()" and false when a
  // decorator cannot be allocated.
  virtual bool initiate();
  // Completes the coded output before the target is flushed (an encoder
  // writes its last bytes here). Must not throw. Default: nothing.
  virtual void finish() noexcept {}

  // Where the coded bytes go: the set-up target, watched for refused bytes.
  OutputStorage* target() { return &watch_; }

  RstHeader header_;
  int32_t status_ = 1;

 private:
  bool initiated_ = false;
  int32_t bit_reverse_;
  int64_t buffer_size_;
  OutputTarget output_;
  LossWatchOutput watch_;
};
