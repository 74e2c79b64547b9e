#include "raster/codec/RstDecodeCCITT2DLine.h"

#include <cstring>
#include <new>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

using namespace rst_ccitt_decode;

namespace {

// A copy of the caller's run-list writer held in locals for the length of a
// line, handed back when the line ends.
struct LocalWriter {
  explicit LocalWriter(RstRunListWriter& out) : writer(out), out_(out) {}
  ~LocalWriter() { out_ = writer; }
  LocalWriter(const LocalWriter&) = delete;
  LocalWriter& operator=(const LocalWriter&) = delete;
  RstRunListWriter writer;

 private:
  RstRunListWriter& out_;
};

// Look-up widths of the three decode tables.
constexpr unsigned kModeBits = 7;
constexpr unsigned kWhiteBits = 12;
constexpr unsigned kBlackBits = 13;

// Mode reader markers.
constexpr int32_t kModeEnd = -9998;
constexpr int32_t kModeBad = -9999;

// The bit reader's accumulator held in locals for the length of a line, so
// that it stays in registers; handed back to the reader for refills, for the
// rare cases of a code and when the line ends.
class LocalBits {
 public:
  explicit LocalBits(RstBitsGettableCodeBuffer& in)
      : in_(in), acc_(in.accumulator()), count_(in.bit_count()) {}
  ~LocalBits() { in_.set_accumulator(acc_, count_); }
  LocalBits(const LocalBits&) = delete;
  LocalBits& operator=(const LocalBits&) = delete;

  // The next code of `reader`'s table, whose look-up width is N: one look-up
  // in `lut` in the usual case, else the reader's own read_symbol with every
  // rare case.
  template <unsigned N>
  int32_t symbol(RstHuffmanCodeReader& reader, const RstDecodeHuffmanEntry* lut) {
    if (count_ >= N || refill(N)) {
      const RstDecodeHuffmanEntry& e = lut[acc_ >> (64 - N)];
      if (e.length - 1u < N) {
        acc_ <<= e.length;
        count_ -= e.length;
        return e.value;
      }
    }
    in_.set_accumulator(acc_, count_);
    const int32_t v = reader.read_symbol(in_);
    acc_ = in_.accumulator();
    count_ = in_.bit_count();
    return v;
  }

  // A run, as RstHuffmanCodeReader::read_run reads it.
  template <unsigned N>
  int32_t run(RstHuffmanCodeReader& reader, const RstDecodeHuffmanEntry* lut) {
    int32_t sum = 0;
    for (;;) {
      const int32_t v = symbol<N>(reader, lut);
      if (v < 0) return v;
      sum = sum + v > RstHuffmanCodeReader::kMaxRun ? RstHuffmanCodeReader::kMaxRun : sum + v;
      if (v <= 63) return sum;
    }
  }

 private:
  bool refill(unsigned n) {
    in_.set_accumulator(acc_, count_);
    count_ = in_.ensure(n);
    acc_ = in_.accumulator();
    return count_ >= n;
  }

  RstBitsGettableCodeBuffer& in_;
  uint64_t acc_;
  unsigned count_;
};

}  // namespace

RstDecodeCCITT2DLine::RstDecodeCCITT2DLine(uint32_t width)
    : width_(width),
      mode_(RstDecodeCCITTBWTables::mode_huffman_table(), kModeEnd, kModeBad),
      black_(RstDecodeCCITTBWTables::black_huffman_table(), -1, -1),
      white_(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1) {}

bool RstDecodeCCITT2DLine::init() {
  if (mode_.lut_bits() != kModeBits || white_.lut_bits() != kWhiteBits ||
      black_.lut_bits() != kBlackBits) {
    return false;
  }
  reference_.reset(new (std::nothrow) int32_t[rle_line_bytes(width_) / 4 + 4]);
  if (reference_ == nullptr) return false;
  clear_reference();
  return true;
}

void RstDecodeCCITT2DLine::clear_reference() {
  const int32_t w = static_cast<int32_t>(width_);
  int32_t* p = reference_.get();
  p[0] = p[1] = p[2] = p[3] = w;
}

void RstDecodeCCITT2DLine::set_reference(const int32_t* runs, uint32_t bytes) {
  const size_t values = bytes / 4 - 2;  // without the terminator
  int32_t* p = reference_.get();
  for (size_t i = 0; i < values; i += 2) {
    p[i] = runs[i];
    p[i + 1] = runs[i + 1] + 1;
  }
  const int32_t w = static_cast<int32_t>(width_);
  p += values;
  p[0] = p[1] = p[2] = p[3] = w;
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

RstCCITTLineResult RstDecodeCCITT2DLine::bad_position(int64_t a0) {
  // The codes were valid; only the position they lead to is not: the EOL
  // search counts zeros afresh.
  last_code_ = -1;
  last_length_ = 0;
  last_eol_ = false;
  return {kBadCode, static_cast<int32_t>(a0)};
}

RstCCITTLineResult RstDecodeCCITT2DLine::decode_line(RstBitsGettableCodeBuffer& in,
                                                     RstRunListWriter& out) {
  const int64_t width = width_;
  if (width == 0) return {kLineOk, 0};
  // The changes of the reference line, two per run: to black at its first
  // pixel, to white after its last; `c` points at the first run whose change
  // to white lies right of a0.
  const int32_t* c = reference_.get();
  LocalBits bits(in);
  LocalWriter local(out);
  RstRunListWriter& w = local.writer;
  const RstDecodeHuffmanEntry* const mode_lut = mode_.entries();
  const RstDecodeHuffmanEntry* const white_lut = white_.entries();
  const RstDecodeHuffmanEntry* const black_lut = black_.entries();
  int64_t a0 = -1;
  bool black = false;
  int64_t black_start = 0;
  while (a0 < width) {
    while (c[1] <= a0) c += 2;  // the sentinel (width) stops it
    // b1: the first change right of a0 to the colour opposite a0's; b2: the next.
    // Without a branch: 1 in black; 0 or 2 in white.
    const int black_bit = black ? 1 : 0;
    const int j = black_bit + ((c[0] <= a0 ? 2 : 0) & (black_bit - 1));
    const int64_t b1 = c[j];
    const int64_t b2 = c[j + 1];
    const int32_t m = bits.symbol<kModeBits>(mode_, mode_lut);
    if (m >= -3 && m <= 3) {
      const int64_t a1 = b1 + m;
      if (a1 > width || a1 < a0 || a1 < 0) return bad_position(a0 < 0 ? 0 : a0);
      if (black) {
        if (a1 > black_start && !w.append(black_start, a1 - 1)) return bad_position(a0);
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
    const int32_t r1 = black ? bits.run<kBlackBits>(black_, black_lut)
                             : bits.run<kWhiteBits>(white_, white_lut);
    if (r1 < 0) return fail(first, r1, a0);
    const int32_t r2 = black ? bits.run<kWhiteBits>(white_, white_lut)
                             : bits.run<kBlackBits>(black_, black_lut);
    if (r2 < 0) return fail(second, r2, a0);
    const int64_t a1 = a0 + r1;
    const int64_t a2 = a1 + r2;
    if (black) {
      if (a2 > width) return bad_position(a0);
      if (a1 > black_start && !w.append(black_start, a1 - 1)) return bad_position(a0);
      black_start = a2;
    } else {
      if (a1 >= width) return {kLineOk, 0};  // a white run to the line end: complete
      if (a2 > width) return bad_position(a0);
      if (a2 > a1 && !w.append(a1, a2 - 1)) return bad_position(a0);
    }
    a0 = a2;
  }
  // A pass in black that reaches the line end leaves black to the end.
  if (black && black_start < width && !w.append(black_start, width - 1)) {
    return bad_position(width);
  }
  return {kLineOk, 0};
}
