/*
 * Codes raw lines one at a time into packets, both as a static helper and as a node over an input
 * link. As a node, create checks the input, initiate sizes both line buffers, and each read pulls
 * one raw line into input_line_ and codes it straight into the caller's buffer. No state passes
 * between lines, so skip and reset simply go to the link.
 */
#include "raster/codec/RstPackBits.h"

#include <new>

#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstHeader.h"

namespace {

void put_literal(RstEncodeBuffer& out, const unsigned char* p, unsigned count) {
  out.put_byte(static_cast<uint8_t>(count - 1));
  for (unsigned i = 0; i < count; ++i) out.put_byte(p[i]);
}

}  // namespace

unsigned RstPackBits::encode_line(RstEncodeBuffer& out, const unsigned char* src, unsigned n) {
  unsigned literal = 0;  // start of the pending literal
  unsigned i = 0;
  // Bytes from literal up to i are seen but not yet written. For A A B the loop writes 0xFF A,
  // then 0x00 B.
  while (i < n) {
    const unsigned char b = src[i];
    unsigned k = 1;
    while (k < 128 && i + k < n && src[i + k] == b) ++k;
    if (k == 1) {
      ++i;
      if (i - literal == 128 || i == n) {
        put_literal(out, src + literal, i - literal);
        literal = i;
      }
      continue;
    }
    // The pending literal must go out before the repeat, or the bytes would decode out of order.
    if (i > literal) put_literal(out, src + literal, i - literal);
    out.put_byte(static_cast<uint8_t>(1 - static_cast<int>(k)));
    out.put_byte(b);
    i += k;
    literal = i;
  }
  return out.length();
}

RstPackBits::RstPackBits(RstRead* input) : RstProcess(input) {}

RstPackBits::~RstPackBits() = default;

RstRead* RstPackBits::create(RstRead* input) {
  RstCreateGuard guard(input);
  if (!input || RstHeader(*input).encode_type != RstEncodeType::kRaw) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstPackBits::create()");
    return nullptr;
  }
  // The code of the largest line must fit a line of its own.
  if (max_line_bytes(input->line_bytes()) > RstHeader::kMaxLineBytes) {
    rst_report(RST_STATUS_BAD_LINK, "RstPackBits::create()");
    return nullptr;
  }
  return rst_create_end(new (std::nothrow) RstPackBits(input), guard);
}

bool RstPackBits::initiate() {
  input_line_bytes_ = link()->line_bytes();
  line_bytes_ = static_cast<uint32_t>(max_line_bytes(input_line_bytes_));
  input_line_.reset(new (std::nothrow) uint8_t[input_line_bytes_ == 0 ? 1 : input_line_bytes_]);
  if (!input_line_) {
    rst_report(RST_STATUS_NO_MEMORY, "RstPackBits::initiate()");
    return false;
  }
  return true;
}

void RstPackBits::header(RstHeader& header) {
  link()->header(header);
  header.encode_type = RstEncodeType::kPackBits;
}

unsigned RstPackBits::read(void* line) {
  const unsigned n = link()->read(input_line_.get());
  // A short line is not coded; it ends the reading just as an empty one does.
  if (n != input_line_bytes_ || n == 0) return 0;
  RstEncodeBuffer out(static_cast<uint8_t*>(line), line_bytes_);
  return encode_line(out, input_line_.get(), n);
}

unsigned RstPackBits::skip(unsigned n) { return link()->skip(n); }

void RstPackBits::reset() { link()->reset(); }
