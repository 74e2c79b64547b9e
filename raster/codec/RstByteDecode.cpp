/*
 * Turns byte run-length coded input into raw lines, one per read call. create checks the input's
 * header before building the node, initiate allocates the code buffer, and read then hands each
 * row to the unpacker until the header's height is reached.
 */
#include "raster/codec/RstByteDecode.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstByteDecode::create(RstRead* input) {
  RstCreateGuard guard(input);
  static const char kText[] = "RstByteDecode::create()";
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.encode_type != RstEncodeType::kByteRunLength || h.raw_line_bytes() == 0 ||
      !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstByteDecode(input), guard);
}

RstByteDecode::RstByteDecode(RstRead* input)
    : RstProcess(input),
      height_(RstHeader(*input).height),
      source_(input),
      unpacker_(static_cast<unsigned>(RstHeader(*input).raw_line_bytes())) {}

RstByteDecode::~RstByteDecode() = default;

bool RstByteDecode::initiate() {
  if (!code_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

void RstByteDecode::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRaw;
}

unsigned RstByteDecode::read(void* line) {
  if (lines_read_ >= height_) return 0;
  // Counted before decoding, so a row cut short still uses up one of the height's lines.
  ++lines_read_;
  const RstByteRunUnpacker::Result r =
      unpacker_.decode_row(code_, static_cast<unsigned char*>(line));
  if (r.status != RstByteRunUnpacker::kOk) rst_report(this, RST_STATUS_BAD_LINK, "RstByteDecode::read()");
  return r.bytes;
}

void RstByteDecode::reset() {
  link()->reset();
  // Buffered code and unpacker state belong to the old position; kept, they would leak into the
  // first row after the restart.
  code_.reset();
  unpacker_.reset();
  lines_read_ = 0;
}
