#include "raster/codec/RstDecodeCCITT1DLine.h"

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

using namespace rst_ccitt_decode;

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

// How far from the line end a pair of short runs can reach at most.
constexpr int64_t kShortPairsMargin = 2 * 63;

// Pairs of short runs, white then black, each pair from one look-up, from
// a on while a pair cannot reach the line end (two runs of at most 63
// pixels each); returns where it stopped: near the line end, or where the
// bits do not start with such a pair, or the list is full. The pair table
// holds no black run of 0, so every pair adds a run. A function of its own
// without calls, so that the compiler keeps its values in registers.
[[gnu::noinline]] int64_t short_pairs(RstBitsGettableCodeBuffer& in, RstRunListWriter& out,
                                      int64_t a, int64_t width, const uint32_t* pairs) {
  RstLineBits bits(in);
  RstRunListWriter w = out;
  // Rounds of four pairs, with the bits (four pairs of at most twelve bits),
  // the room in the list and the distance from the line end made sure of
  // once per round.
  constexpr int kRound = 4;
  const int64_t round_end = width - kRound * kShortPairsMargin;
  bool more = true;
  while (more && a < round_end && w.room(kRound) && bits.at_hand(kRound * Pairs::kBits)) {
    for (int i = 0; i < kRound; ++i) {
      const uint32_t pair = pairs[bits.peek() >> (64 - Pairs::kBits)];
      if (pair == 0) {
        more = false;
        break;
      }
      const int64_t e = a + Pairs::first(pair);
      const int64_t f = e + Pairs::second(pair);
      w.append_in_room(e, f - 1);
      bits.skip(Pairs::length(pair));
      a = f;
    }
  }
  const int64_t end = width - kShortPairsMargin;
  while (more && a < end) {
    const uint32_t pair = bits.peek_pair<RstDecodeCCITTBWTables::kWhiteBits>(pairs);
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
  int64_t a = 0;
  while (a < width) {
    // Text has few short pairs: the loop for them is entered only when the
    // bits start with one (and left for the run-by-run path below when it
    // could take none, as when the list is full).
    if (a < width - kShortPairsMargin && bits.peek_pair<kWhiteBits>(pairs) != 0) {
      bits.hand_back();
      const int64_t b = short_pairs(in, w, a, width, pairs);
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
