#include "raster/codec/RstDecodeRLE.h"

#include <bit>
#include <cstddef>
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

// Masks of a 64-pixel word in the byte order of memory: head[b] holds the
// pixels from pixel b to the end of the word, tail[b] those from its start
// to pixel b. Loaded from here, the masks need no shift or byte swap.
struct WordMasks {
  uint64_t head[64];
  uint64_t tail[64];
};

constexpr uint64_t in_memory_order(uint64_t bits) {
  if constexpr (std::endian::native == std::endian::little) return __builtin_bswap64(bits);
  return bits;
}

constexpr WordMasks make_word_masks() {
  WordMasks m{};
  for (int b = 0; b < 64; ++b) {
    m.head[b] = in_memory_order(~uint64_t{0} >> b);
    m.tail[b] = in_memory_order(~uint64_t{0} << (63 - b));
  }
  return m;
}

constexpr WordMasks kWordMasks = make_word_masks();

// Sets words [from, to) of a line; out of line, as runs over whole words
// are rare and the call would cost the loops registers.
[[gnu::noinline]] void set_words(uint8_t* line, uint64_t from, uint64_t to) {
  std::memset(line + from * 8, 0xFF, (to - from) * 8);
}

// Dense lists (dithers: several runs in most words, most of them one or two
// pixels long), in order: the word being gathered, at pixel `base` of the
// line, goes to the line once the runs leave it. The common run, inside that
// word, costs two loads, three compares and a mask: the masks are read at the
// run's own pixel numbers from `at`, the address of the masks less 8 bytes
// per pixel before the word, so that no subtraction is needed.
//
// Runs are taken while they come in order, each starting at or after the end
// of the run before: `prev <= first <= last`, which also keeps the mask reads
// inside the masks. The first run not in order, or past the whole words, ends
// the loop, and the rest is left to or_runs: returns the number of pairs
// used, with the gathered word stored. The list must hold such a run at or
// before its end (the terminator is one), so that the loop needs no count.
uint64_t fill_dense(const int32_t* runs, uint32_t whole, uint8_t* line) {
  const auto masks = reinterpret_cast<uintptr_t>(&kWordMasks);
  constexpr uintptr_t kTail = offsetof(WordMasks, tail);
  const auto mask_at = [](uintptr_t address) {
    uint64_t v;
    std::memcpy(&v, reinterpret_cast<const void*>(address), 8);
    return v;
  };
  const int32_t* r = runs;
  uint32_t base = 0;
  uint32_t end = 64;  // base + 64
  uint32_t prev = 0;
  uintptr_t at = masks;
  uint64_t word = 0;
  for (;;) {
    const auto first = static_cast<uint32_t>(r[0]);
    const auto last = static_cast<uint32_t>(r[1]);
    // Unsigned: the terminator and other negative runs stop here too.
    if (first < prev || first > last) break;
    if (last < end) [[likely]] {
      word |= mask_at(at + first * uintptr_t{8}) & mask_at(at + kTail + last * uintptr_t{8});
      prev = last;
      r += 2;
      continue;
    }
    if (last >= whole) break;
    // The run ends in a later word. Whether it starts in this word or a
    // later one is close to random on dithers, so there is no branch on it:
    // the run's head is stored in the word it starts in, then the gathered
    // word, which has the last say when that is the same word.
    const uint32_t first_word = first & ~63u;
    const uint32_t last_word = last & ~63u;
    const uint64_t head = kWordMasks.head[first & 63];
    const uint64_t tail = kWordMasks.tail[last & 63];
    std::memcpy(line + first_word / 8, &head, 8);
    const uint64_t gathered = word | (first_word == base ? head : 0);
    std::memcpy(line + base / 8, &gathered, 8);
    if (last_word - first_word > 64) [[unlikely]]
      set_words(line, first_word / 64 + 1, last_word / 64);
    word = first_word == last_word ? head & tail : tail;
    base = last_word;
    end = base + 64;
    at = masks - uintptr_t{base} * 8;
    prev = last;
    r += 2;
  }
  std::memcpy(line + base / 8, &word, 8);
  return static_cast<uint64_t>(r - runs) / 2;
}

// Sparse lists (text: a few runs per word): each run is ORed into the
// cleared line at the word it starts in and the word it ends in (the same
// word for most runs; `cross` tells the others). Whether a run shares its
// word with the run before and whether it crosses into the next word are
// close to random on text, so there is no branch on either, and no word
// carried from run to run: runs may come in any order. Runs within the
// whole words are taken; returns the number of pairs used.
uint64_t fill_sparse(const int32_t* runs, uint64_t pairs, uint32_t whole, uint8_t* line) {
  uint64_t i = 0;
  for (; i < pairs; ++i) {
    const auto first = static_cast<uint32_t>(runs[2 * i]);
    const auto last = static_cast<uint32_t>(runs[2 * i + 1]);
    // Unsigned: reversed, negative (the terminator too) or past the whole
    // words.
    if (first > last || last >= whole) break;
    const uint32_t fw = first >> 6;
    const uint32_t lw = last >> 6;
    const uint64_t head = kWordMasks.head[first & 63];
    const uint64_t tail = kWordMasks.tail[last & 63];
    const uint64_t cross = uint64_t{0} - uint64_t{fw != lw};
    uint64_t v;
    std::memcpy(&v, line + size_t{fw} * 8, 8);
    v |= head & (tail | cross);
    std::memcpy(line + size_t{fw} * 8, &v, 8);
    if (lw - fw > 1) [[unlikely]]
      set_words(line, fw + 1, lw);
    std::memcpy(&v, line + size_t{lw} * 8, 8);
    v |= tail & (head | cross);
    std::memcpy(line + size_t{lw} * 8, &v, 8);
  }
  return i;
}

}  // namespace

bool RstDecodeRLE::fill_line(const int32_t* runs, uint64_t bytes, uint32_t width, uint8_t* line) {
  // Runs inside the line's whole 64-pixel words take a fast loop (the dense
  // one only while they come in order); from the first other run (in the
  // last, partial word, to be clamped, or out of order for the dense loop)
  // on, the rest of the list is ORed in by or_runs.
  // Pixels in whole words inside the width (and so inside the line's bytes).
  const uint32_t whole = width / 64 * 64;
  const uint64_t pairs = bytes / 8;
  uint64_t done = 0;
  if (whole != 0) {
    const uint64_t words = (uint64_t{width} + 63) / 64;
    // The dense loop stops at a run past the whole words; without one at
    // the end (no terminator), any list takes the sparse loop.
    const bool stops = pairs != 0 && static_cast<uint32_t>(runs[2 * pairs - 1]) >= whole;
    done = pairs > words * 4 && stops ? fill_dense(runs, whole, line)
                                      : fill_sparse(runs, pairs, whole, line);
  }
  if (done == pairs || runs[2 * done] == kRLEEnd) return true;
  return or_runs(runs + 2 * done, bytes - done * 8, width, line);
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
