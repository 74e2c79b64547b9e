#include "raster/codec/RstDecodeCCITT2DLine.h"

#include <cstring>
#include <new>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

using namespace rst_ccitt_decode;

namespace {

// Mode reader markers.
constexpr int32_t kModeEnd = -9998;
constexpr int32_t kModeBad = -9999;

}  // namespace

RstDecodeCCITT2DLine::RstDecodeCCITT2DLine(uint32_t width)
    : width_(width),
      mode_(RstDecodeCCITTBWTables::mode_huffman_table(), kModeEnd, kModeBad),
      black_(RstDecodeCCITTBWTables::black_huffman_table(), -1, -1),
      white_(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1) {}

bool RstDecodeCCITT2DLine::init() {
  reference_.reset(new (std::nothrow) int32_t[rle_line_bytes(width_) / 4 + 4]);
  if (reference_ == nullptr) return false;
  clear_reference();
  return true;
}

void RstDecodeCCITT2DLine::clear_reference() {
  const int32_t w = static_cast<int32_t>(width_);
  int32_t* p = reference_.get();
  p[0] = p[2] = w;
  p[1] = p[3] = w - 1;
}

void RstDecodeCCITT2DLine::set_reference(const int32_t* runs, uint32_t bytes) {
  const size_t values = bytes / 4 - 2;  // without the terminator
  std::memcpy(reference_.get(), runs, values * 4);
  int32_t* p = reference_.get() + values;
  const int32_t w = static_cast<int32_t>(width_);
  p[0] = p[2] = w;
  p[1] = p[3] = w - 1;
}

RstCCITTLineResult RstDecodeCCITT2DLine::fail(const RstHuffmanCodeReader& reader, int32_t value,
                                              int64_t a0) {
  last_code_ = reader.code();
  last_length_ = reader.length();
  last_eol_ = value == rst_ccitt::kEOLValue;
  const int32_t pixel = static_cast<int32_t>(a0);
  // Seven zeros start an EOL (an EOFB, or the RTC of T.4).
  if (last_eol_ || reader.code() == 0 || (&reader != &mode_ && reader.code() == 1)) {
    return {kEOLInLine, pixel};
  }
  if (value == reader.end_value()) return {kEndOfData, pixel};
  return {kBadCode, pixel};
}

RstCCITTLineResult RstDecodeCCITT2DLine::decode_line(RstBitsGettableCodeBuffer& in,
                                                     RstRunListWriter& out) {
  const int64_t width = width_;
  if (width == 0) return {kLineOk, 0};
  const int32_t* r = reference_.get();  // first reference run that ends at or right of a0
  int64_t a0 = -1;
  bool black = false;
  int64_t black_start = 0;
  while (a0 < width) {
    while (r[1] < a0) r += 2;  // the sentinel (width - 1) stops it
    // b1: the first change right of a0 to the colour opposite a0's; b2: the next.
    int64_t b1, b2;
    if (black) {
      b1 = int64_t{r[1]} + 1;
      b2 = r[2];
    } else if (r[0] > a0) {
      b1 = r[0];
      b2 = int64_t{r[1]} + 1;
    } else {
      b1 = r[2];
      b2 = int64_t{r[3]} + 1;
    }
    const int32_t m = mode_.read_symbol(in);
    if (m >= -3 && m <= 3) {
      const int64_t a1 = b1 + m;
      if (a1 > width || a1 < a0 || a1 < 0) {
        last_code_ = mode_.code();
        last_length_ = mode_.length();
        last_eol_ = false;
        return {kBadCode, static_cast<int32_t>(a0 < 0 ? 0 : a0)};
      }
      if (black) {
        if (a1 > black_start && !out.append(black_start, a1 - 1)) return {kBadCode, int32_t(a0)};
      } else {
        black_start = a1;
      }
      black = !black;
      a0 = a1;
      continue;
    }
    if (m == rst_ccitt::kModePass) {
      a0 = b2;
      continue;
    }
    if (m != rst_ccitt::kModeHorizontal) return fail(mode_, m, a0);
    if (a0 < 0) a0 = 0;
    RstHuffmanCodeReader& first = black ? black_ : white_;
    RstHuffmanCodeReader& second = black ? white_ : black_;
    const int32_t r1 = first.read_run(in);
    if (r1 < 0) return fail(first, r1, a0);
    const int32_t r2 = second.read_run(in);
    if (r2 < 0) return fail(second, r2, a0);
    const int64_t a1 = a0 + r1;
    const int64_t a2 = a1 + r2;
    if (black) {
      if (a2 > width) return {kBadCode, static_cast<int32_t>(a0)};
      if (a1 > black_start && !out.append(black_start, a1 - 1)) return {kBadCode, int32_t(a0)};
      black_start = a2;
    } else {
      if (a1 >= width) return {kLineOk, 0};  // a white run to the line end: complete
      if (a2 > width) return {kBadCode, static_cast<int32_t>(a0)};
      if (a2 > a1 && !out.append(a1, a2 - 1)) return {kBadCode, static_cast<int32_t>(a0)};
    }
    a0 = a2;
  }
  // A pass in black that reaches the line end leaves black to the end.
  if (black && black_start < width && !out.append(black_start, width - 1)) {
    return {kBadCode, static_cast<int32_t>(width)};
  }
  return {kLineOk, 0};
}
