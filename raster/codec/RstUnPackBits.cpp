/*
 * Decodes PackBits code from the linked input into raw lines of a fixed size. create() checks the
 * input, initiate() sets the line size and prepares the code buffer, and read() then lets the
 * unpacker draw code through that buffer. A status kept between calls makes a decoding failure
 * last until reset().
 */
#include "raster/codec/RstUnPackBits.h"

#include <cstring>
#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstRead* RstUnPackBits::create(RstRead* input) {
  RstCreateGuard guard(input);
  static const char kText[] = "RstUnPackBits::create()";
  if (input == nullptr) {
    rst_report(RST_STATUS_BAD_ARGUMENT, kText);
    return nullptr;
  }
  const RstHeader h(*input);
  // A raw line of zero bytes is refused too, as read() would then return 0 for a real line, the
  // same value it gives after the last one.
  if (h.encode_type != RstEncodeType::kPackBits || h.raw_line_bytes() == 0 || !h.line_fits()) {
    rst_report(RST_STATUS_BAD_LINK, kText);
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstUnPackBits(input), guard);
}

RstUnPackBits::RstUnPackBits(RstRead* input)
    : RstProcess(input), lines_left_(RstHeader(*input).height), source_(input) {
  height_ = lines_left_;
}

RstUnPackBits::~RstUnPackBits() = default;

bool RstUnPackBits::initiate() {
  line_bytes_ = line_bytes();
  if (!code_.init(&source_, source_.block_bytes())) {
    rst_report(RST_STATUS_NO_MEMORY, "RstCodeBuffer::RstCodeBuffer()");
    return false;
  }
  return true;
}

void RstUnPackBits::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRaw;
}

unsigned RstUnPackBits::read(void* line) {
  if (lines_left_ == 0) return 0;
  --lines_left_;
  unsigned char* out = static_cast<unsigned char*>(line);
  if (status_ > 0) {
    status_ = unpacker_.unpack(code_, out, line_bytes_);
    if (status_ > 0) return line_bytes_;
  } else {
    std::memset(out, 0, line_bytes_);
  }
  // Reached by the line that fails and by each later one. The full size is still returned, so the
  // image keeps its height.
  rst_report(this, -status_, "RstUnPackBits::read()");
  return line_bytes_;
}

void RstUnPackBits::reset() {
  link()->reset();
  code_.reset();
  unpacker_.reset();
  lines_left_ = height_;
  // Without this, a failure in one pass would turn every line of the next pass into zeros.
  status_ = 1;
}
