#include "raster/codec/RstDecodeRLE.h"

#include <cstring>
#include <new>

#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

RstDecodeRLE::RstDecodeRLE(RstRead* input) : RstProcess(input) {}

RstDecodeRLE::~RstDecodeRLE() = default;

RstRead* RstDecodeRLE::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstDecodeRLE::create()");
    return nullptr;
  }
  const RstHeader h(*input);
  if (h.bits_per_sample != 1 || h.samples_per_pixel != 1 ||
      h.encode_type != RstEncodeType::kRunLength || !rst_rle_width_ok(h.width)) {
    rst_report(RST_STATUS_BAD_LINK, "RstDecodeRLE::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstDecodeRLE(input), guard);
}

bool RstDecodeRLE::initiate() {
  const RstHeader h(*link());
  width_ = h.width;
  line_bytes_ = static_cast<uint32_t>(h.raw_line_bytes());
  // Room for the input's run list, in whole pairs, and at least a terminator.
  const uint64_t in = link()->line_bytes();
  const uint64_t room = in < 8 ? 8 : (in + 7) / 8 * 8;
  input_line_bytes_ = static_cast<uint32_t>(room);
  input_line_.reset(new (std::nothrow) int32_t[room / 4]);
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstDecodeRLE::initiate()");
    return false;
  }
  return true;
}

void RstDecodeRLE::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kRaw;
}

bool RstDecodeRLE::fill_line(const int32_t* runs, uint64_t bytes, uint32_t width, uint8_t* line) {
  bool sound = true;
  const int64_t w = width;
  for (uint64_t i = 0; i + 1 < bytes / 4; i += 2) {
    int64_t first = runs[i];
    int64_t last = runs[i + 1];
    if (first == kRLEEnd) break;
    if (first < 0 || last >= w) {
      sound = false;
      if (first < 0) first = 0;
      if (last >= w) last = w - 1;
    }
    if (first > last) {
      sound = false;
      continue;
    }
    const int64_t c = first / 8;
    const int64_t p = last / 8;
    const uint8_t head = static_cast<uint8_t>(0xFF >> (first % 8));
    const uint8_t tail = static_cast<uint8_t>(0xFF << (7 - last % 8));
    if (c == p) {
      line[c] |= head & tail;
    } else {
      line[c] |= head;
      if (p > c + 1) std::memset(line + c + 1, 0xFF, static_cast<size_t>(p - c - 1));
      line[p] |= tail;
    }
  }
  return sound;
}

unsigned RstDecodeRLE::read(void* line) {
  const unsigned n = link()->read(input_line_.get());
  if (n == 0) return 0;
  uint8_t* out = static_cast<uint8_t*>(line);
  std::memset(out, 0, line_bytes_);
  const uint64_t bytes = n < input_line_bytes_ ? n : input_line_bytes_;
  if (!fill_line(input_line_.get(), bytes, width_, out)) {
    rst_report(this, 4, "RstDecodeRLE::read() - run outside the line clamped.");
  }
  return line_bytes_;
}

unsigned RstDecodeRLE::skip(unsigned n) { return n == 0 ? 0 : link()->skip(n); }

void RstDecodeRLE::reset() { link()->reset(); }
