/*
 * Pulls coded chunks from the input link into a line buffer and passes them on unchanged to the
 * sink that the base class set up. The base must be initiated first, since it prepares that sink.
 * Each write() moves one chunk, and the base's end() frees the line buffer.
 */
#include "raster/codec/RstWriteCode.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"

namespace {

constexpr int64_t kOutputBufferBytes = 8192;

}  // namespace

RstWriteCode::RstWriteCode(RstRead* input, OutputStorage* storage, bool bit_reverse)
    : RstWriteData(input, storage, bit_reverse, kOutputBufferBytes) {}

RstWriteCode::~RstWriteCode() = default;

RstWriteCode* RstWriteCode::create(RstRead* input, OutputStorage* storage, bool bit_reverse) {
  RstCreateGuard guard(input);
  if (!input || !storage || storage->fail()) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstWriteCode::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstWriteCode(input, storage, bit_reverse), guard);
}

bool RstWriteCode::initiate() {
  if (!RstWriteData::initiate()) return false;
  const unsigned bytes = link()->line_bytes();
  line_buffer_.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
  if (!line_buffer_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstWriteCode::initiate()");
    return false;
  }
  return true;
}

int RstWriteCode::write() {
  // The buffer is null once end() has run, so a late call returns 0 without touching the link.
  if (!line_buffer_) return 0;
  const unsigned n = link()->read(line_buffer_.get());
  // At the end of the input n and m are both 0, so the comparison below returns 0 with no error;
  // only a short or failed write goes on to the report.
  const int64_t m = n == 0 ? 0 : sink()->write(line_buffer_.get(), n);
  if (m == static_cast<int64_t>(n)) return static_cast<int>(n);
  status_ = RST_STATUS_IO_ERROR;
  rst_report(RST_STATUS_IO_ERROR, "RstWriteCode::write() - can't write.");
  return 0;
}
