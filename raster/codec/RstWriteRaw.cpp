/*
 * Copies raw lines from a link to a storage, one line for each write(). initiate() sizes the line
 * buffer, takes the line count from the link's header and, for bottom-up output, moves the sink to
 * where the image's last line belongs. write() then counts the lines down and steps the sink
 * backwards between them. A failure whose reported status stays at 0 or below ends the writing.
 */
#include "raster/codec/RstWriteRaw.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "raster/core/RstCodedBlockReader.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr const char* kCreateText = "RstWriteRaw::create()";
constexpr unsigned kBufferLimit = 8192;

}  // namespace

int64_t RstWriteRaw::buffer_size(unsigned line_bytes, bool bottom_up) {
  if (bottom_up) return line_bytes;
  if (line_bytes == 0) return 0;
  // The integer division keeps whole lines: 1000 bytes give 8 lines, 8000 bytes in all, while
  // 10000 bytes give 0 and thus no buffer.
  return static_cast<int64_t>(line_bytes) * (kBufferLimit / line_bytes);
}

RstWriteRaw::RstWriteRaw(RstRead* link, OutputStorage* storage, unsigned line_bytes, bool bottom_up,
                         bool bit_reverse)
    : RstWriteData(link, storage, bit_reverse, buffer_size(line_bytes, bottom_up)),
      line_bytes_(line_bytes),
      bottom_up_(bottom_up) {}

RstWriteRaw::~RstWriteRaw() = default;

RstWriteRaw* RstWriteRaw::create(RstRead* link, OutputStorage* storage, unsigned line_bytes,
                                 bool bottom_up, bool bit_reverse) {
  RstCreateGuard guard(link);
  // The cast of a null link yields null, so a null link falls through to the argument test.
  if (dynamic_cast<RstCodedBlockReader*>(link) != nullptr) {
    rst_report(RST_STATUS_NOT_POSSIBLE, kCreateText);
    return nullptr;
  }
  if (link == nullptr || storage == nullptr || storage->fail() || line_bytes == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kCreateText);
    return nullptr;
  }
  if (RstHeader(*link).encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_LINK, kCreateText);
    return nullptr;
  }
  return rst_create_end(
      new (std::nothrow) RstWriteRaw(link, storage, line_bytes, bottom_up, bit_reverse), guard);
}

bool RstWriteRaw::initiate() {
  if (!RstWriteData::initiate()) return false;
  // The buffer must hold both what the link may deliver and what is written, whichever is longer.
  const unsigned bytes = std::max(line_bytes_, link()->line_bytes());
  line_buffer_.reset(new (std::nothrow) uint8_t[bytes]);
  if (!line_buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWriteRaw::initiate()");
    return false;
  }
  lines_left_ = RstHeader(*link()).height;
  step_ = 0;
  // The test for more than one line also keeps `lines_left_ - 1` from wrapping when the height is
  // 0.
  if (bottom_up_ && lines_left_ > 1) {
    // After a line is written the sink stands at its end, so the line above starts two lines back.
    // With 3 lines of 10 bytes, 20 are padded, the first line fills 20 to 29, and moving by -20
    // leads to 10.
    step_ = -2 * static_cast<int64_t>(line_bytes_);
    // Start where the last line of the image goes.
    const int64_t skip = static_cast<int64_t>(line_bytes_) * (lines_left_ - 1);
    if (sink()->pad(skip) != skip) {
      rst_report(RST_STATUS_IO_ERROR, "RstWriteRaw::initiate() - can't write.");
      return false;
    }
  }
  return true;
}

int RstWriteRaw::write() {
  if (lines_left_ == 0 || !line_buffer_ || status_ <= 0) return 0;
  --lines_left_;
  const unsigned n = link()->read(line_buffer_.get());
  if (n == 0) {
    lines_left_ = 0;
    status_ = rst_report(this, RST_STATUS_BAD_DATA, "RstWriteRaw::write() - input ended early.");
    return 0;
  }
  // Bytes the input did not deliver are written as 0, never as stale data.
  if (n < line_bytes_) std::memset(line_buffer_.get() + n, 0, line_bytes_ - n);
  const int64_t written = sink()->write(line_buffer_.get(), line_bytes_);
  if (written != static_cast<int64_t>(line_bytes_)) {
    status_ = rst_report(this, RST_STATUS_IO_ERROR, "RstWriteRaw::write() - can't write.");
    // The report can return a positive status, and then writing goes on with the next line.
    if (status_ <= 0) {
      lines_left_ = 0;
      return 0;
    }
  }
  // No step follows the last line, since in bottom-up order it would lead to before the start of
  // the image.
  if (lines_left_ > 0 && step_ != 0) sink()->move(step_);
  // At least 1 is returned even if nothing was written, because callers take 0 as the end.
  return static_cast<int>(std::min<int64_t>(std::max<int64_t>(written, 1), 0x7FFFFFFF));
}
