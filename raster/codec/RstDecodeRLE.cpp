#include "raster/codec/RstDecodeRLE.h"

#include <bit>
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

namespace {

// ORs the 64 pixels of `bits` (first pixel in the top bit) into word k of a
// packed line of `row_bytes` bytes; the last word may be cut short.
void or_word(uint8_t* line, size_t k, uint64_t bits, size_t row_bytes) {
  uint8_t* p = line + k * 8;
  if (k * 8 + 8 <= row_bytes) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    v |= bits;
    std::memcpy(p, &v, 8);
    return;
  }
  for (size_t b = 0; k * 8 + b < row_bytes; ++b) p[b] |= static_cast<uint8_t>(bits >> (56 - 8 * b));
}

// Runs in any order, each ORed into the line: the pixels of one 64-pixel
// word gather in a register and go to the line once the runs move past it.
bool or_runs(const int32_t* runs, uint64_t bytes, uint32_t width, uint8_t* line) {
  bool sound = true;
  const int64_t w = width;
  const size_t row_bytes = (size_t{width} + 7) / 8;
  uint64_t word = 0;
  int64_t at = -1;  // the word being gathered, -1 for none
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
    const int64_t fw = first >> 6;
    const int64_t lw = last >> 6;
    if (fw != at) {
      if (word != 0) or_word(line, static_cast<size_t>(at), word, row_bytes);
      at = fw;
      word = 0;
    }
    const uint64_t head = ~uint64_t{0} >> (first & 63);
    const uint64_t tail = ~uint64_t{0} << (63 - (last & 63));
    if (fw == lw) {
      word |= head & tail;
      continue;
    }
    or_word(line, static_cast<size_t>(fw), word | head, row_bytes);
    // Words between lie wholly inside the line; most runs have few of them.
    for (int64_t k = fw + 1; k < lw; ++k) std::memset(line + k * 8, 0xFF, 8);
    at = lw;
    word = tail;
  }
  if (word != 0) or_word(line, static_cast<size_t>(at), word, row_bytes);
  return sound;
}

// Stores the 64 pixels of `bits` (first pixel in the top bit) as word k of
// a packed line of `row_bytes` bytes, replacing what the word held; the
// last word, which may be cut short, is ORed in.
void put_word(uint8_t* line, size_t k, uint64_t bits, size_t row_bytes) {
  if (k * 8 + 8 <= row_bytes) [[likely]] {
    if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
    std::memcpy(line + k * 8, &bits, 8);
    return;
  }
  or_word(line, k, bits, row_bytes);
}

}  // namespace

bool RstDecodeRLE::fill_line(const int32_t* runs, uint64_t bytes, uint32_t width, uint8_t* line) {
  // Dense lists (dithers: several runs in most words) are best served by
  // or_runs, which writes a word once the runs leave it. In sparser lists
  // (text) the runs leave their word about as often as not, and a branch on
  // it would often be mispredicted: there the word gathered so far is
  // stored after every run, which the next run in the same word replaces.
  const uint64_t words = (uint64_t{width} + 63) / 64;
  if (bytes / 8 > words * 4) return or_runs(runs, bytes, width, line);
  bool sound = true;
  const int64_t w = width;
  const size_t row_bytes = (size_t{width} + 7) / 8;
  uint64_t word = 0;
  int64_t at = 0;  // the word being gathered
  for (uint64_t i = 0; i + 1 < bytes / 4; i += 2) {
    int64_t first = runs[i];
    int64_t last = runs[i + 1];
    if (first == kRLEEnd) break;
    if (first < 0 || last >= w) [[unlikely]] {
      sound = false;
      if (first < 0) first = 0;
      if (last >= w) last = w - 1;
    }
    if (first > last) [[unlikely]] {
      sound = false;
      continue;
    }
    const int64_t fw = first >> 6;
    const int64_t lw = last >> 6;
    // A run back in an earlier word: the stored words stay, the rest is ORed.
    if (fw < at) [[unlikely]]
      return or_runs(runs + i, bytes - i * 4, width, line) && sound;
    word = fw == at ? word : 0;
    at = fw;
    const uint64_t head = ~uint64_t{0} >> (first & 63);
    const uint64_t tail = ~uint64_t{0} << (63 - (last & 63));
    if (fw == lw) [[likely]] {
      word |= head & tail;
    } else {
      put_word(line, static_cast<size_t>(fw), word | head, row_bytes);
      for (int64_t k = fw + 1; k < lw; ++k) std::memset(line + k * 8, 0xFF, 8);
      at = lw;
      word = tail;
    }
    put_word(line, static_cast<size_t>(at), word, row_bytes);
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
