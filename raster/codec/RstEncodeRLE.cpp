/*
 * Turns raw 1-bit rows into run-length lines, one line for each row. `create` refuses unsuitable
 * inputs, and `initiate` must succeed before `read`, since it allocates `input_line_`. `read`
 * pulls one row into that buffer and lets `scanner_` write the runs. As rows and lines match one
 * to one, `skip` and `reset` go straight to the input.
 */
#include "raster/codec/RstEncodeRLE.h"

#include <cstring>
#include <new>

#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

bool rst_rle_width_ok(uint64_t width) {
  return width > 0 && rle_line_bytes(width) <= RstHeader::kMaxLineBytes;
}

RstEncodeRLE::RstEncodeRLE(RstRead* input, uint32_t width) : RstProcess(input), scanner_(width) {}

RstEncodeRLE::~RstEncodeRLE() = default;

RstRead* RstEncodeRLE::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstEncodeRLE::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 || h.encode_type != RstEncodeType::kRaw ||
      !rst_rle_width_ok(h.width)) {
    rst_report(RST_STATUS_BAD_LINK, "RstEncodeRLE::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstEncodeRLE(input, h.width), guard);
}

bool RstEncodeRLE::initiate() {
  line_bytes_ = static_cast<uint32_t>(scanner_.max_bytes());
  input_line_bytes_ = link()->line_bytes();
  // The scanner reads (width + 7) / 8 bytes whatever the input claims.
  const uint32_t packed = (scanner_.width() + 7) / 8;
  // For width 20 the scanner reads 3 bytes: an input row of 4 bytes gets room for 4, one of 2
  // still gets 3.
  const uint32_t room = input_line_bytes_ > packed ? input_line_bytes_ : packed;
  input_line_.reset(new (std::nothrow) uint8_t[room]);
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstEncodeRLE::initiate()");
    return false;
  }
  // Bytes that the input never fills are then scanned as zeros, not as leftover memory.
  std::memset(input_line_.get(), 0, room);
  return true;
}

void RstEncodeRLE::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRunLength;
}

unsigned RstEncodeRLE::read(void* line) {
  const unsigned n = link()->read(input_line_.get());
  // A short row is not scanned and gives 0, just as an empty read does.
  if (n != input_line_bytes_ || n == 0) return 0;
  return scanner_.scan(input_line_.get(), line);
}

unsigned RstEncodeRLE::skip(unsigned n) { return n == 0 ? 0 : link()->skip(n); }

void RstEncodeRLE::reset() { link()->reset(); }
