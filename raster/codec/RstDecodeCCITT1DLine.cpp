#include "raster/codec/RstDecodeCCITT1DLine.h"

#include <array>
#include <cstdlib>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

using namespace rst_ccitt_decode;

// x86-64 processors with BMI1 take the next look-up of a run pair with one
// bit-field extract.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KRT_CCITT_BIT_EXTRACT 1
#else
#define KRT_CCITT_BIT_EXTRACT 0
#endif

RstDecodeCCITT1DLine::RstDecodeCCITT1DLine(uint32_t width)
    : black_(RstDecodeCCITTBWTables::black_huffman_table(), -1, -1),
      white_(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1),
      width_(width) {}

RstDecodeCCITT1DLine::~RstDecodeCCITT1DLine() = default;

RstCCITTLineResult RstDecodeCCITT1DLine::fail(const RstHuffmanCodeReader& reader, int32_t value) {
  last_code_ = reader.code();
  last_length_ = reader.length();
  last_eol_ = value == rst_ccitt::kEOLValue;
  // Twelve or thirteen zeros, or an EOL itself: the line was broken off.
  if (last_eol_ || last_code_ == 0 || last_code_ == 1) return {kEOLInLine, 0};
  if (value == reader.end_value()) return {kEndOfData, 0};
  return {kBadCode, 0};
}

namespace {

using Pairs = RstCCITTRunPairTable;
using Chained = RstCCITTChainedPairTable;

// How far from the line end a pair of short runs can reach at most.
constexpr int64_t kShortPairsMargin = 2 * 63;

// Copies of one pair taken together (see short_pairs) fill up to kCopyBits
// bits (what a top-up of the accumulator holds at least): for each length
// of a pair's codes (6 to 12 bits), how many copies fit and their bits.
constexpr unsigned kCopyBits = 56;
struct CopyFit {
  uint8_t copies;
  uint8_t span;
};
constexpr auto kCopyFits = [] {
  std::array<CopyFit, 16> fits{};
  for (unsigned length = 6; length <= Pairs::kBits; ++length) {
    fits[length] = {static_cast<uint8_t>(kCopyBits / length),
                    static_cast<uint8_t>(kCopyBits / length * length)};
  }
  return fits;
}();

// True when `copies` copies of the pair of `slot` from a end at most at
// `end` and fit in the list.
[[gnu::always_inline]] inline bool copies_fit(uint32_t slot, unsigned copies, int64_t a,
                                              int64_t end, const RstRunListWriter& w) {
  const int64_t step = Chained::first(slot) + Chained::second(slot);
  return a + step * copies <= end && w.room(copies);
}

// The index of the look-up after the pair of `slot`, from the bits before
// the pair was consumed: with the bit-field extract of BMI1 one instruction
// after the load of the slot, else two.
template <bool kBitExtract>
[[gnu::always_inline]] inline uint32_t next_index(uint64_t acc, uint32_t slot) {
#if KRT_CCITT_BIT_EXTRACT
  if constexpr (kBitExtract) {
    uint64_t index;
    asm("bextr %2, %1, %0" : "=r"(index) : "r"(acc), "r"(uint64_t{slot}));
    return static_cast<uint32_t>(index);
  }
#endif
  return static_cast<uint32_t>(acc >> Chained::start(slot)) & (Chained::kSize - 1);
}

// A white run and a black run that the pair table does not hold (longer
// codes, a make-up code before a terminating one), each from its run table,
// read between the short pairs: true with both consumed and the black run
// appended when the bits at hand hold them, the black run is not empty and
// ends at most at `end`; else false with nothing consumed, and the line
// decoder reads them code by code as it would have anyway.
[[gnu::always_inline]] inline bool table_pair(RstLineBits& bits, RstRunListWriter& w, int64_t& a,
                                              int64_t end, const uint32_t* white_runs,
                                              const uint32_t* black_runs) {
  constexpr unsigned kWhiteBits = RstDecodeCCITTBWTables::kWhiteBits;
  constexpr unsigned kBlackBits = RstDecodeCCITTBWTables::kBlackBits;
  // Two codes for each run.
  if (!bits.at_hand(2 * (kWhiteBits + kBlackBits))) return false;
  uint64_t acc = bits.peek();
  unsigned used = 0;
  int64_t wr = 0;
  int64_t br = 0;
  if (!RstLineBits::table_run<kWhiteBits>(white_runs, acc, used, wr) ||
      !RstLineBits::table_run<kBlackBits>(black_runs, acc, used, br) || br == 0) {
    return false;
  }
  const int64_t e = a + wr;
  const int64_t f = e + br;
  if (f > end || !w.append(e, f - 1)) return false;
  bits.skip(used);
  a = f;
  return true;
}

struct ShortPairTables {
  const uint32_t* chained;
  const uint32_t* pairs;
  const uint32_t* white_runs;
  const uint32_t* black_runs;
};

// Pairs of short runs, white then black, each pair from one look-up, from
// a on while a pair cannot reach the line end (two runs of at most 63
// pixels each); returns where it stopped: near the line end, or where the
// bits start with codes that neither the pair table nor the run tables
// hold, or the list is full. The chained pair table holds no black run of 0,
// so every pair adds a run, and no white run of 0, so no run joins the one
// before. Built for processors with the bit-field extract and without, each
// a function of its own without calls, so that the compiler keeps its values
// in registers.
template <bool kBitExtract>
[[gnu::always_inline]] inline int64_t short_pairs(RstBitsGettableCodeBuffer& in,
                                                  RstRunListWriter& out, int64_t a, int64_t width,
                                                  const ShortPairTables& t) {
  const uint32_t* const chained = t.chained;
  RstLineBits bits(in);
  RstRunListWriter w = out;
  // Rounds of four pairs, with the bits (enough for four pairs of at most
  // twelve bits, and for the copies below), the room in the list and the
  // distance from the line end made sure of once per round.
  constexpr int kRound = 4;
  const int64_t round_end = width - kRound * kShortPairsMargin;
  const int64_t end = width - kShortPairsMargin;
  bool alike_before = false;
  while (a < round_end && w.room(kRound) && bits.at_hand(kCopyBits)) {
    uint64_t acc = bits.peek();
    uint32_t slot = chained[acc >> (64 - Chained::kBits)];
    if (slot == 0) {
      // Runs the pair table does not hold, as dithers with a few longer
      // runs have: read here, so that the loop goes on after them.
      if (!table_pair(bits, w, a, end, t.white_runs, t.black_runs)) break;
      continue;
    }
    // Flat areas of a dither repeat one pair over and over: when the bits
    // at hand are copies of the pair's code, here and at the round before,
    // the copies go without a look-up each, and on while the bits after
    // them are the same copies again. (Asking for two rounds in a row spares
    // error-diffused pages, where a few pairs alike come at random, most of
    // the wrong guesses.)
    const unsigned length = Chained::length(slot);
    const CopyFit fit = kCopyFits[length];
    const unsigned span = fit.span;
    const bool alike = ((acc ^ (acc << length)) >> (64 - span + length)) == 0;
    const bool twice = alike && alike_before;
    alike_before = alike;
    if (twice && copies_fit(slot, fit.copies, a, end, w)) {
      const unsigned copies = fit.copies;
      const int64_t first = Chained::first(slot);
      const int64_t step = first + Chained::second(slot);
      const int64_t stride = step * copies;
      do {
        for (unsigned i = 0; i < copies; ++i) {
          w.append_in_room(a + first, a + step - 1);
          a += step;
        }
        bits.skip(span);
      } while (a + stride <= end && w.room(copies) && bits.at_hand(span) &&
               ((bits.peek() ^ acc) >> (64 - span)) == 0);
      continue;
    }
    for (int i = 0;;) {
      const uint32_t next = next_index<kBitExtract>(acc, slot);
      const int64_t e = a + Chained::first(slot);
      a = e + Chained::second(slot);
      w.append_in_room(e, a - 1);
      bits.skip(Chained::length(slot));
      if (++i == kRound) break;
      acc = bits.peek();
      slot = chained[next];
      if (slot == 0) break;
    }
  }
  while (a < end) {
    const uint32_t pair = bits.peek_pair<RstDecodeCCITTBWTables::kWhiteBits>(t.pairs);
    if (pair == 0) break;
    const int64_t e = a + Pairs::first(pair);
    const int64_t f = e + Pairs::second(pair);
    if (!w.append(e, f - 1)) break;
    bits.skip(Pairs::length(pair));
    a = f;
  }
  out = w;
  return a;
}

using ShortPairs = int64_t (*)(RstBitsGettableCodeBuffer&, RstRunListWriter&, int64_t, int64_t,
                               const ShortPairTables&);

[[gnu::noinline]] int64_t short_pairs_plain(RstBitsGettableCodeBuffer& in, RstRunListWriter& out,
                                            int64_t a, int64_t width, const ShortPairTables& t) {
  return short_pairs<false>(in, out, a, width, t);
}

#if KRT_CCITT_BIT_EXTRACT
[[gnu::noinline, gnu::target("bmi,bmi2")]] int64_t short_pairs_bmi(RstBitsGettableCodeBuffer& in,
                                                                   RstRunListWriter& out, int64_t a,
                                                                   int64_t width,
                                                                   const ShortPairTables& t) {
  return short_pairs<true>(in, out, a, width, t);
}
#endif

// The build of short_pairs for this processor. KRT_CCITT_NO_BIT_EXTRACT in
// the environment asks for the plain build on any processor, so that its
// tests run everywhere.
ShortPairs pick_short_pairs() {
#if KRT_CCITT_BIT_EXTRACT
  __builtin_cpu_init();
  if (std::getenv("KRT_CCITT_NO_BIT_EXTRACT") == nullptr && __builtin_cpu_supports("bmi") &&
      __builtin_cpu_supports("bmi2")) {
    return &short_pairs_bmi;
  }
#endif
  return &short_pairs_plain;
}

}  // namespace

RstCCITTLineResult RstDecodeCCITT1DLine::decode_line(RstBitsGettableCodeBuffer& in,
                                                     RstRunListWriter& out) {
  constexpr unsigned kWhiteBits = RstDecodeCCITTBWTables::kWhiteBits;
  constexpr unsigned kBlackBits = RstDecodeCCITTBWTables::kBlackBits;
  constexpr unsigned kFirst = RstDecodeCCITTBWTables::kRunFirstBits;
  const int64_t width = width_;
  // Locals for the length of the line, handed back when it ends.
  const RstLineBits::Tables white_tables(white_);
  const RstLineBits::Tables black_tables(black_);
  RstLineBits bits(in);
  RstRunListWriter w = out;
  struct HandBack {
    RstRunListWriter& to;
    const RstRunListWriter& from;
    ~HandBack() { to = from; }
  } hand_back{out, w};
  const uint32_t* const pairs = RstDecodeCCITTBWTables::white_black_pairs().slots.data();
  const uint32_t* const white_runs = RstDecodeCCITTBWTables::white_runs().slots.data();
  const uint32_t* const black_runs = RstDecodeCCITTBWTables::black_runs().slots.data();
  static const ShortPairs short_pairs_here = pick_short_pairs();
  const ShortPairTables short_tables{RstDecodeCCITTBWTables::white_black_chained().slots.data(),
                                     pairs, white_runs, black_runs};
  int64_t a = 0;
  while (a < width) {
    // Text has few short pairs: the loop for them is entered only when the
    // bits start with one (and left for the run-by-run path below when it
    // could take none, as when the list is full).
    if (a < width - kShortPairsMargin && bits.peek_pair<kWhiteBits>(pairs) != 0) {
      bits.hand_back();
      const int64_t b = short_pairs_here(in, w, a, width, short_tables);
      bits.take_back();
      if (b != a) {
        a = b;
        continue;
      }
    }
    // Near the line end a short pair with every test: two runs at once,
    // when the white one does not reach the line end (where the black code
    // is not read); else one run at a time.
    if (const uint32_t pair = bits.peek_pair<kWhiteBits>(pairs);
        pair != 0 && a + Pairs::first(pair) < width) {
      const int64_t e = a + Pairs::first(pair);
      const int64_t f = e + Pairs::second(pair);
      if (f <= width && (f == e || w.append(e, f - 1))) {
        bits.skip(Pairs::length(pair));
        a = f;
        continue;
      }
    }
    const int32_t wr = bits.run<kWhiteBits, kFirst>(white_, white_tables, white_runs);
    if (wr < 0) return fail(white_, wr);
    const int64_t e = a + wr;
    if (e == width) break;
    if (e > width) {
      set_last(-1, 0, false);  // a valid code: the search counts zeros afresh
      return {kBadCode, static_cast<int32_t>(a)};
    }
    const int32_t b = bits.run<kBlackBits, kFirst>(black_, black_tables, black_runs);
    if (b < 0) return fail(black_, b);
    const int64_t f = e + b;
    if (f > width) {
      set_last(-1, 0, false);
      return {kBadCode, static_cast<int32_t>(a)};
    }
    if (b > 0 && !w.append(e, f - 1)) {
      set_last(-1, 0, false);
      return {kBadCode, static_cast<int32_t>(a)};
    }
    a = f;
  }
  return {kLineOk, 0};
}

namespace {

// Reads up to and including the next 1 bit: false at the end of the data.
bool skip_to_one(RstBitsGettableCodeBuffer& in) {
  for (;;) {
    const int bit = in.get_bit();
    if (bit < 0) return false;
    if (bit == 1) return true;
  }
}

}  // namespace

RstCCITTLineResult RstDecodeCCITT1DLine::base_search_eol(RstBitsGettableCodeBuffer& in) {
  const int32_t code = last_code_;
  const int32_t length = last_length_;
  const bool eol = last_eol_;
  set_last(0, 0, false);
  // The failing code was the EOL itself, already consumed: the line after it
  // starts right here.
  if (eol) return {kLineOk, 0};
  // A consumed code of 11 or more bits that failed could only be zeros.
  if (length >= 11)
    return skip_to_one(in) ? RstCCITTLineResult{kLineOk, 0} : RstCCITTLineResult{kEndOfData, 0};
  // Zeros already seen: a look-up that found no code consumed nothing, so
  // its bits are read again here.
  int32_t zeros = code == 0 ? length : 0;
  for (;;) {
    const int bit = in.get_bit();
    if (bit < 0) return {kBadCode, 0};
    if (bit == 0) {
      if (++zeros >= 11) {
        return skip_to_one(in) ? RstCCITTLineResult{kLineOk, 0} : RstCCITTLineResult{kBadCode, 0};
      }
      continue;
    }
    // A 1 bit: pass over the ones that follow; the 0 that ends them counts.
    int next = 1;
    while (next == 1) next = in.get_bit();
    if (next < 0) return {kEndOfData, 0};
    zeros = 1;
  }
}

RstCCITTLineResult RstDecodeCCITT1DLine::search_eol(RstBitsGettableCodeBuffer& in) {
  return base_search_eol(in);
}

RstCCITTLineResult RstDecodeCCITT1DLineMR::search_eol(RstBitsGettableCodeBuffer& in) {
  for (;;) {
    const RstCCITTLineResult r = base_search_eol(in);
    if (r.status != kLineOk) return r;
    unsigned got = 0;
    const uint32_t tag = in.peek_bits(1, &got);
    if (got == 0) return {kEndOfData, 0};
    if (tag == 1) return r;  // the tag stays for the next line
  }
}

RstCCITTLineResult RstDecodeCCITT1DLine::get_eol(RstBitsGettableCodeBuffer& in, bool* searched) {
  *searched = false;
  unsigned got = 0;
  const uint32_t bits = in.peek_bits(12, &got);
  if (got < 12) return {kEndOfData, static_cast<int32_t>(width_)};
  if (bits == 1) {
    in.skip_bits(12);
    return {kLineOk, 0};
  }
  set_last(0, 0, false);
  if (bits != 0) {
    *searched = true;
    const RstCCITTLineResult s = search_eol(in);
    return s.status == kLineOk ? RstCCITTLineResult{kDamaged, static_cast<int32_t>(width_)} : s;
  }
  return base_search_eol(in);  // fill zeros before the EOL
}
