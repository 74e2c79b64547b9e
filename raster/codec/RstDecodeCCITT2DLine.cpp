#include "raster/codec/RstDecodeCCITT2DLine.h"

#include <cstring>
#include <new>

#include "raster/codec/RstCCITTCodes.h"
#include "raster/codec/RstDecodeCCITTBWTables.h"

using namespace rst_ccitt_decode;

using BranchProbe = RstCCITTBranchProbe;

namespace {

// Look-up widths of the three decode tables, and of their first levels.
constexpr unsigned kModeBits = RstDecodeCCITTBWTables::kModeBits;
constexpr unsigned kWhiteBits = RstDecodeCCITTBWTables::kWhiteBits;
constexpr unsigned kBlackBits = RstDecodeCCITTBWTables::kBlackBits;
constexpr unsigned kModeFirst = RstDecodeCCITTBWTables::kModeFirstBits;
constexpr unsigned kRunFirst = RstDecodeCCITTBWTables::kRunFirstBits;
constexpr unsigned kStepBits = RstCCITTModeStepTable::kBits;

// Mode reader markers.
constexpr int32_t kModeEnd = -9998;
constexpr int32_t kModeBad = -9999;

// The two runs of a horizontal code, of the colour of `first` and then of
// the other: both from the pair table when they are short, else one by one.
// Null when both were read; else the reader that failed, its value in r2.
template <unsigned N1, unsigned N2>
const RstHuffmanCodeReader* horizontal_runs(RstLineBits& bits, const uint32_t* pairs,
                                            RstHuffmanCodeReader& first,
                                            RstLineBits::Tables first_tables,
                                            RstHuffmanCodeReader& second,
                                            RstLineBits::Tables second_tables, int32_t& r1,
                                            int32_t& r2) {
  if (const uint32_t pair = bits.peek_pair<N1>(pairs); pair != 0) {
    bits.skip(RstCCITTRunPairTable::length(pair));
    r1 = static_cast<int32_t>(RstCCITTRunPairTable::first(pair));
    r2 = static_cast<int32_t>(RstCCITTRunPairTable::second(pair));
    return nullptr;
  }
  r1 = bits.run<N1, kRunFirst>(first, first_tables);
  if (r1 < 0) {
    r2 = r1;
    return &first;
  }
  r2 = bits.run<N2, kRunFirst>(second, second_tables);
  return r2 < 0 ? &second : nullptr;
}

// A horizontal code that the step table does not hold (a run of 61 or more,
// or codes longer together than its bits), read inside the step loop: the
// two runs from the pair table when they are short, else each from its run
// table. True with all consumed when the bits at hand hold the code and
// each run as a terminating code after at most one make-up code; else false
// with nothing consumed, and the codes are read one by one.
template <unsigned N1, unsigned N2>
[[gnu::always_inline]] inline bool horizontal_at_hand(RstLineBits& bits, const uint32_t* pairs,
                                                      const uint32_t* first_runs,
                                                      const uint32_t* second_runs, int64_t& r1,
                                                      int64_t& r2) {
  constexpr RstCCITTCode kCode = rst_ccitt::kModes[rst_ccitt::kModeHorizontal + 3];
  static_assert(kCode.value == rst_ccitt::kModeHorizontal);
  // The code and two codes for each run.
  if (!bits.at_hand(kCode.length + 2 * (N1 + N2))) return false;
  uint64_t acc = bits.peek();
  if (acc >> (64 - kCode.length) != kCode.code) return false;
  acc <<= kCode.length;
  using Pairs = RstCCITTRunPairTable;
  if (const uint32_t pair = pairs[acc >> (64 - Pairs::kBits)]; pair != 0) {
    r1 = Pairs::first(pair);
    r2 = Pairs::second(pair);
    bits.skip(kCode.length + Pairs::length(pair));
    return true;
  }
  unsigned used = kCode.length;
  if (!RstLineBits::table_run<N1>(first_runs, acc, used, r1) ||
      !RstLineBits::table_run<N2>(second_runs, acc, used, r2)) {
    return false;
  }
  bits.skip(used);
  return true;
}

// The run at c and the one after it, once c is the first run whose change
// to white lies right of a0. Most codes move a0 past no reference run or
// one, in dithered pages about as often: that step is taken without a
// branch, a loop takes the rare rest. The steps below are written as
// functions of the line's locals, always inlined, so that those stay in
// registers.
struct Next {
  int64_t s0, e0, s1, e1;
};

// How a step finds its place on the reference line. kMasks: the positions
// of both cases (staying at the run at c or passing it) are read from where
// c stood before a0 was known, and the step picks among them with masks, so
// that a0 waits on a compare and a choice rather than on a load from the
// moved c (the sentinels after the line's runs cover the read ahead); its
// cost does not depend on the page. kBranches: a branch on passing the run,
// so that when the branch is foreseen nothing waits at all; lines whose
// pattern repeats (ordered dithers, text) go much faster so, random ones
// (error diffusion) slower. kProbe: as kMasks, and each step's choice is
// fed to a small history predictor (BranchProbe) that tells which of the
// two the lines to come should take.
enum class Pick { kMasks, kBranches, kProbe };

// The run at c as changes: {first, last} on the reference line is a change
// to black at first and one to white at last + 1.
[[gnu::always_inline]] inline Next changes_at(const int32_t* c) {
  return Next{c[0], int64_t{c[1]} + 1, c[2], int64_t{c[3]} + 1};
}

template <Pick kPick>
[[gnu::always_inline]] inline Next advance(const int32_t*& c, int64_t a0) {
  if constexpr (kPick == Pick::kBranches) {
    if (c[1] < a0) {
      c += 2;
      while (c[1] < a0) [[unlikely]] c += 2;  // the sentinel (width - 1) stops it
    }
    return changes_at(c);
  }
  const int32_t* const p = c;
  const int64_t v0 = p[0], v1 = p[1], v2 = p[2], v3 = p[3], v4 = p[4], v5 = p[5];
  const int64_t one = v1 < a0;
  const int64_t mask = -one;  // all ones when the step passes the run at c
  Next n{v0 + ((v2 - v0) & mask), v1 + 1 + ((v3 - v1) & mask), v2 + ((v4 - v2) & mask),
         v3 + 1 + ((v5 - v3) & mask)};
  c = p + one * 2;
  if (n.e0 <= a0) [[unlikely]] {
    while (c[1] < a0) c += 2;  // the sentinel (width - 1) stops it
    n = changes_at(c);
  }
  return n;
}

// b1 for a vertical code from white: the first change to black right of a0
// (the first pixel of a reference run), with c moved as advance moves it.
// With masks, b1 is picked among the starts of the three runs from where c
// stood, so that only the choice waits on a0, and c moves by one compare;
// a step that passes two runs or more takes a loop.
template <Pick kPick>
[[gnu::always_inline]] inline int64_t white_b1(const int32_t*& c, int64_t a0) {
  if constexpr (kPick != Pick::kBranches) {
    const int32_t* const p = c;
    const int64_t s0 = p[0], last0 = p[1], s1 = p[2], last1 = p[3], s2 = p[4];
    if (last1 >= a0) [[likely]] {
      c = p + int64_t{last0 < a0} * 2;
      const int64_t later = s1 > a0 ? s1 : s2;
      return s0 > a0 ? s0 : later;
    }
  }
  const Next n = advance<kPick>(c, a0);
  return n.s0 <= a0 ? n.s1 : n.s0;
}

// From black: the first change to white right of a0, the end of the run
// at c once moved.
template <Pick kPick>
[[gnu::always_inline]] inline int64_t black_b1(const int32_t*& c, int64_t a0) {
  if constexpr (kPick != Pick::kBranches) {
    const int32_t* const p = c;
    const int64_t last0 = p[1], last1 = p[3];
    if (last1 >= a0) [[likely]] {
      // A mask rather than a choice, which the compiler would make a branch.
      const int64_t one = last0 < a0;
      c = p + one * 2;
      return last0 + 1 + ((last1 - last0) & -one);
    }
  }
  return advance<kPick>(c, a0).e0;
}

// The largest number of pass codes taken in one step: the reference line's
// sentinels cover that many runs past its end.
constexpr unsigned kMaxPasses = 16;

// A stretch of pass codes from white, counted in the bits at hand: each
// moves a0 to b2, the change to white after b1, so k of them end at the
// change to white k - 1 runs after the first b2. When they stay inside the
// line the whole stretch is taken at once; near the line end the passes up
// to it are taken one by one (the rest belong to the next line).
[[gnu::always_inline]] inline void white_passes(const int32_t*& c, int64_t& a0, int64_t width,
                                                RstLineBits& bits) {
  unsigned k = bits.repeats4(1);
  if (k > kMaxPasses) k = kMaxPasses;
  const Next n = advance<Pick::kMasks>(c, a0);
  const ptrdiff_t first = n.s0 <= a0 ? 1 : 0;  // the run whose end is the first b2
  const ptrdiff_t last = first + k - 1;
  if (const int64_t to = int64_t{c[last * 2 + 1]} + 1; to < width) [[likely]] {
    bits.skip(4 * k);
    a0 = to;
    c += (last + 1) * 2;  // the first run ending right of a0
    return;
  }
  for (ptrdiff_t j = first; a0 < width; ++j) {
    bits.skip(4);
    a0 = int64_t{c[j * 2 + 1]} + 1;
  }
}

// The same from black: each pass ends at the next change to black.
[[gnu::always_inline]] inline void black_passes(const int32_t*& c, int64_t& a0, int64_t width,
                                                RstLineBits& bits) {
  unsigned k = bits.repeats4(1);
  if (k > kMaxPasses) k = kMaxPasses;
  advance<Pick::kMasks>(c, a0);
  if (const int64_t to = c[k * 2]; to < width) [[likely]] {
    bits.skip(4 * k);
    a0 = to;
    c += k * 2;
    return;
  }
  for (ptrdiff_t j = 1; a0 < width; ++j) {
    bits.skip(4);
    a0 = c[j * 2];
  }
}

// While a line is black at a0, the black run open from black_start never
// touches the last run in the list (it would have been taken back out and
// gone on from its first pixel, RstRunListWriter::reopen), and the list
// holds any line of the width (decode_line makes sure): so a black run that
// a code ends after a0 is appended without the writer's tests; only codes
// that may leave a run of none take them.

// A vertical code m from white: a1 = b1 + m, b1 the first change to black
// right of a0 on the reference line; a1 must lie in a0 .. width, and not
// before 0 at the line start (a0 = -1). A white run of none (a1 = a0) joins
// the black run before to the one that starts; one test catches it with the
// faults. False with `fault` set (a0, or 0 at the line start) on a fault.
template <Pick kPick>
[[gnu::always_inline]] inline bool white_vertical(const int32_t*& c, int64_t& a0,
                                                  int64_t& black_start, int64_t width,
                                                  RstRunListWriter& w, int64_t& fault,
                                                  int32_t m) {
  const int64_t a1 = white_b1<kPick>(c, a0) + m;
  if ((a1 <= a0) | (static_cast<uint64_t>(a1) > static_cast<uint64_t>(width))) [[unlikely]] {
    if (a1 < a0 || a1 < 0 || a1 > width) {
      fault = a0 < 0 ? 0 : a0;
      return false;
    }
    black_start = w.reopen(a1);
    a0 = a1;
    return true;
  }
  black_start = a1;
  a0 = a1;
  return true;
}

// From black (a0 >= 0): b1 is the change to white ending the run at c; the
// black run from black_start ends before a1, in a0 .. width. A1 = a0 leaves
// the run empty when it started there.
template <Pick kPick>
[[gnu::always_inline]] inline bool black_vertical(const int32_t*& c, int64_t& a0,
                                                  int64_t black_start, int64_t width,
                                                  RstRunListWriter& w, int64_t& fault, int32_t m) {
  const int64_t a1 = black_b1<kPick>(c, a0) + m;
  if ((a1 <= a0) | (a1 > width)) [[unlikely]] {
    if (a1 < a0 || a1 > width || (a1 > black_start && !w.append(black_start, a1 - 1))) {
      fault = a0;
      return false;
    }
    a0 = a1;
    return true;
  }
  w.append_apart(black_start, a1 - 1);
  a0 = a1;
  return true;
}

// A horizontal code from white with its runs r1 (white) and r2 (black).
enum class Horizontal { kOn, kLineEnd, kOutside };
[[gnu::always_inline]] inline Horizontal white_horizontal(int64_t& a0, int64_t r1, int64_t r2,
                                                          int64_t width, RstRunListWriter& w) {
  if (a0 < 0) a0 = 0;
  const int64_t a1 = a0 + r1;
  const int64_t a2 = a1 + r2;
  if (a1 >= width) return Horizontal::kLineEnd;  // a white run to the line end: complete
  if (a2 > width) return Horizontal::kOutside;
  if ((r1 == 0) | (r2 == 0)) [[unlikely]] {
    // The black run may touch the last one, or be empty.
    if (a2 > a1 && !w.append(a1, a2 - 1)) return Horizontal::kOutside;
  } else {
    w.append_apart(a1, a2 - 1);
  }
  a0 = a2;
  return Horizontal::kOn;
}

// From black: r1 black, r2 white; false (a0 unchanged) when they lead out of
// the line.
[[gnu::always_inline]] inline bool black_horizontal(int64_t& a0, int64_t& black_start, int64_t r1,
                                                    int64_t r2, int64_t width,
                                                    RstRunListWriter& w) {
  const int64_t a1 = a0 + r1;
  const int64_t a2 = a1 + r2;
  if (a2 > width) return false;
  if (r1 == 0) [[unlikely]] {
    // The black run may be empty.
    if (a1 > black_start && !w.append(black_start, a1 - 1)) return false;
  } else {
    w.append_apart(black_start, a1 - 1);
  }
  black_start = w.reopen(a2);
  a0 = a2;
  return true;
}

}  // namespace

RstDecodeCCITT2DLine::RstDecodeCCITT2DLine(uint32_t width)
    : width_(width),
      mode_(RstDecodeCCITTBWTables::mode_huffman_table(), kModeEnd, kModeBad),
      black_(RstDecodeCCITTBWTables::black_huffman_table(), -1, -1),
      white_(RstDecodeCCITTBWTables::white_huffman_table(), -1, -1) {}

bool RstDecodeCCITT2DLine::init() {
  if (mode_.lut_bits() != kModeBits || white_.lut_bits() != kWhiteBits ||
      black_.lut_bits() != kBlackBits || mode_.first_bits() != kModeFirst ||
      white_.first_bits() != kRunFirst || black_.first_bits() != kRunFirst) {
    return false;
  }
  reference_.reset(new (std::nothrow) int32_t[rle_line_bytes(width_) / 4 + kSentinelPairs * 2]);
  if (reference_ == nullptr) return false;
  clear_reference();
  return true;
}

void RstDecodeCCITT2DLine::clear_reference() {
  // A new image: its lines are probed afresh.
  probe_lines_ = 0;
  branches_ = false;
  probe_ = RstCCITTBranchProbe{};
  set_sentinels(reference_.get());
}

void RstDecodeCCITT2DLine::set_sentinels(int32_t* p) const {
  for (size_t i = 0; i < kSentinelPairs; ++i) {
    p[2 * i] = static_cast<int32_t>(width_);
    p[2 * i + 1] = static_cast<int32_t>(width_) - 1;
  }
}

void RstDecodeCCITT2DLine::set_reference(const int32_t* runs, uint32_t bytes) {
  const size_t pairs = bytes / 8 - 1;  // without the terminator
  std::memcpy(reference_.get(), runs, pairs * 8);
  set_sentinels(reference_.get() + pairs * 2);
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

template <bool kBlack>
[[gnu::noinline]] RstDecodeCCITT2DLine::SlowStep RstDecodeCCITT2DLine::read_step(
    RstBitsGettableCodeBuffer& in) {
  RstLineBits bits(in);
  SlowStep st{bits.symbol<kModeBits, kModeFirst>(mode_, RstLineBits::Tables(mode_)), 0, 0, nullptr};
  if (st.mode != rst_ccitt::kModeHorizontal) return st;
  if constexpr (kBlack) {
    st.failed = horizontal_runs<kBlackBits, kWhiteBits>(
        bits, RstDecodeCCITTBWTables::black_white_pairs().slots.data(), black_,
        RstLineBits::Tables(black_), white_, RstLineBits::Tables(white_), st.r1, st.r2);
  } else {
    st.failed = horizontal_runs<kWhiteBits, kBlackBits>(
        bits, RstDecodeCCITTBWTables::white_black_pairs().slots.data(), white_,
        RstLineBits::Tables(white_), black_, RstLineBits::Tables(black_), st.r1, st.r2);
  }
  return st;
}

namespace {

// Where a line stands between table steps: the reference run at c, a0 and
// the colour there, where the black run being decoded started, the writer.
struct Walk {
  const int32_t* c;
  int64_t a0;
  int64_t black_start;
  int64_t fault;  // where a vertical code led out of the line
  RstRunListWriter w;
  bool black;
};

// Why table_steps stopped.
enum class Stop {
  kLineDone,       // a0 reached the line end
  kSlow,           // the next step is not in the step table: read it code by code
  kLineEndWhite,   // a white run of a horizontal code reached the line end: complete
  kOutside,        // a horizontal code led out of the line (at a0)
  kVerticalFault,  // a vertical code led out of the line (at fault)
  kColour          // a vertical code changed the colour at a0 (colour_steps only)
};

// A vertical code, and a stretch of pass codes, from the colour kBlack.
template <bool kBlack, Pick kPick = Pick::kMasks>
[[gnu::always_inline]] inline bool vertical(const int32_t*& c, int64_t& a0, int64_t& black_start,
                                            int64_t width, RstRunListWriter& w, int64_t& fault,
                                            int32_t m) {
  if constexpr (kBlack) return black_vertical<kPick>(c, a0, black_start, width, w, fault, m);
  return white_vertical<kPick>(c, a0, black_start, width, w, fault, m);
}

// A vertical code of a table step; on a probed line its choice (whether the
// step passed the run at c) goes to the probe.
template <bool kBlack, Pick kPick>
[[gnu::always_inline]] inline bool step_vertical(const int32_t*& c, int64_t& a0,
                                                 int64_t& black_start, int64_t width,
                                                 RstRunListWriter& w, int64_t& fault,
                                                 BranchProbe& probe, int32_t m) {
  if constexpr (kPick == Pick::kProbe) {
    const int32_t* const before = c;
    const bool ok = vertical<kBlack, Pick::kMasks>(c, a0, black_start, width, w, fault, m);
    probe.record(c != before);
    return ok;
  } else {
    return vertical<kBlack, kPick>(c, a0, black_start, width, w, fault, m);
  }
}

template <bool kBlack>
[[gnu::always_inline]] inline void passes(const int32_t*& c, int64_t& a0, int64_t width,
                                          RstLineBits& bits) {
  if constexpr (kBlack) {
    black_passes(c, a0, width, bits);
  } else {
    white_passes(c, a0, width, bits);
  }
}

// A horizontal code from the colour kBlack that the step table does not
// hold, with both runs, when the bits at hand allow.
template <bool kBlack>
[[gnu::always_inline]] inline bool horizontal(RstLineBits& bits, int64_t& r1, int64_t& r2) {
  const uint32_t* const white_runs = RstDecodeCCITTBWTables::white_runs().slots.data();
  const uint32_t* const black_runs = RstDecodeCCITTBWTables::black_runs().slots.data();
  if constexpr (kBlack) {
    return horizontal_at_hand<kBlackBits, kWhiteBits>(
        bits, RstDecodeCCITTBWTables::black_white_pairs().slots.data(), black_runs, white_runs, r1,
        r2);
  } else {
    return horizontal_at_hand<kWhiteBits, kBlackBits>(
        bits, RstDecodeCCITTBWTables::white_black_pairs().slots.data(), white_runs, black_runs, r1,
        r2);
  }
}

// The table steps from the colour kBlack at a0, until a vertical code
// changes it (kColour) or another stop.
template <bool kBlack, Pick kPick>
[[gnu::always_inline]] inline Stop colour_steps(RstLineBits& bits, const uint16_t* steps,
                                                const int32_t*& c, int64_t& a0,
                                                int64_t& black_start, int64_t& fault,
                                                RstRunListWriter& w, int64_t width,
                                                BranchProbe& probe) {
  while (a0 < width) {
    const uint32_t s = bits.peek_pair<kStepBits>(steps);
    const uint32_t kind = s & 63;
    if (kind == RstCCITTModeStepTable::kTwoVerticals) {
      // To the other colour and back; the second code is read only when the
      // first leaves the line unfinished (or leads out of it).
      const uint32_t m1 = (s >> 6) & 7;
      if (!step_vertical<kBlack, kPick>(c, a0, black_start, width, w, fault, probe,
                                        static_cast<int32_t>(m1) - 3)) {
        bits.skip(RstCCITTModeStepTable::vertical_length(m1));
        return Stop::kVerticalFault;
      }
      if (a0 >= width) [[unlikely]] {
        bits.skip(RstCCITTModeStepTable::vertical_length(m1));
        return Stop::kColour;
      }
      bits.skip(s >> 12);
      if (!step_vertical<!kBlack, kPick>(c, a0, black_start, width, w, fault, probe,
                                         static_cast<int32_t>((s >> 9) & 7) - 3)) {
        return Stop::kVerticalFault;
      }
      continue;
    }
    if (s == 0 || kind < RstCCITTModeStepTable::kPasses) {  // horizontal, both runs
      int64_t r1 = kind;
      int64_t r2 = (s >> 6) & 63;
      if (s != 0) {
        bits.skip(s >> 12);
      } else if (!horizontal<kBlack>(bits, r1, r2)) [[unlikely]] {
        return Stop::kSlow;
      }
      if constexpr (kBlack) {
        if (!black_horizontal(a0, black_start, r1, r2, width, w)) return Stop::kOutside;
      } else {
        const Horizontal h = white_horizontal(a0, r1, r2, width, w);
        if (h != Horizontal::kOn) {
          return h == Horizontal::kLineEnd ? Stop::kLineEndWhite : Stop::kOutside;
        }
      }
      continue;
    }
    if (kind == RstCCITTModeStepTable::kPasses) {
      passes<kBlack>(c, a0, width, bits);
      continue;
    }
    bits.skip(s >> 12);  // one vertical code
    if (!step_vertical<kBlack, kPick>(c, a0, black_start, width, w, fault, probe,
                                      static_cast<int32_t>((s >> 6) & 15) - 3)) {
      return Stop::kVerticalFault;
    }
    return Stop::kColour;
  }
  return Stop::kLineDone;
}

// The steps of a line that the step tables hold, from where `walk` stands
// until the line ends, a fault, or a step that is read code by code. A
// function of its own without calls, so that the compiler keeps the walk in
// registers; the line decoder takes the other steps.
template <Pick kPick>
[[gnu::noinline]] Stop table_steps(Walk& walk, RstBitsGettableCodeBuffer& in, int64_t width,
                                   BranchProbe& probe) {
  const uint16_t* const white_steps = RstDecodeCCITTBWTables::white_steps().slots.data();
  const uint16_t* const black_steps = RstDecodeCCITTBWTables::black_steps().slots.data();
  RstLineBits bits(in);
  const int32_t* c = walk.c;
  int64_t a0 = walk.a0;
  int64_t black_start = walk.black_start;
  int64_t fault = 0;
  RstRunListWriter w = walk.w;
  bool black = walk.black;
  Stop stop;
  for (;;) {
    stop = black ? colour_steps<true, kPick>(bits, black_steps, c, a0, black_start, fault, w, width,
                                             probe)
                 : colour_steps<false, kPick>(bits, white_steps, c, a0, black_start, fault, w,
                                              width, probe);
    if (stop != Stop::kColour) break;
    black = !black;
  }
  walk = Walk{c, a0, black_start, fault, w, black};
  return stop;
}

}  // namespace

RstCCITTLineResult RstDecodeCCITT2DLine::decode_line(RstBitsGettableCodeBuffer& in,
                                                     RstRunListWriter& out) {
  const int64_t width = width_;
  if (width == 0) return {kLineOk, 0};
  // The vertical steps append black runs without the writer's tests.
  if (!out.holds_line(width_)) return {kBadCode, 0};
  // The changes of the reference line, two per run: to black at its first
  // pixel, to white after its last; `c` points at the first run whose change
  // to white lies right of a0.
  Walk walk{reference_.get(), -1, 0, 0, out, false};
  RstCCITTLineResult result{kLineOk, 0};
  // Every kProbeEvery lines the choices of the steps go to the probe, for
  // a line or a few, until it has seen enough of them; then the lines to
  // come take branches when it foresaw all but one in 24. Lines with few
  // choices (text, blank lines) keep the masks, for which the choice matters
  // little, after a few probed lines.
  if (probe_lines_ == 0 && (probe_.steps >= RstCCITTBranchProbe::kEnough ||
                            probe_.lines >= RstCCITTBranchProbe::kMostLines)) {
    branches_ = probe_.steps >= RstCCITTBranchProbe::kEnough && probe_.misses * 24 < probe_.steps;
    probe_.steps = 0;
    probe_.misses = 0;
    probe_.lines = 0;
    probe_lines_ = kProbeEvery;
  }
  const Pick pick = probe_lines_ == 0 ? Pick::kProbe : branches_ ? Pick::kBranches : Pick::kMasks;
  probe_.lines += pick == Pick::kProbe;
  if (probe_lines_ != 0) --probe_lines_;
  for (;;) {
    const Stop stop = pick == Pick::kBranches
                          ? table_steps<Pick::kBranches>(walk, in, width, probe_)
                      : pick == Pick::kMasks ? table_steps<Pick::kMasks>(walk, in, width, probe_)
                                             : table_steps<Pick::kProbe>(walk, in, width, probe_);
    if (stop == Stop::kLineEndWhite) break;
    if (stop == Stop::kOutside) {
      result = bad_position(walk.a0);
      break;
    }
    if (stop == Stop::kVerticalFault) {
      result = bad_position(walk.fault);
      break;
    }
    if (stop == Stop::kLineDone) {
      // A pass in black that reaches the line end leaves black to the end.
      if (walk.black && walk.black_start < width && !walk.w.append(walk.black_start, width - 1)) {
        result = bad_position(width);
      }
      break;
    }
    // A step read code by code.
    int64_t& a0 = walk.a0;
    const SlowStep st = walk.black ? read_step<true>(in) : read_step<false>(in);
    const int32_t m = st.mode;
    if (m == rst_ccitt::kModeHorizontal) {
      if (!walk.black && a0 < 0) a0 = 0;
      if (st.failed != nullptr) {
        result = fail(*st.failed, st.r2, a0);
        break;
      }
      if (walk.black) {
        if (!black_horizontal(a0, walk.black_start, st.r1, st.r2, width, walk.w)) {
          result = bad_position(a0);
          break;
        }
        continue;
      }
      const Horizontal h = white_horizontal(a0, st.r1, st.r2, width, walk.w);
      if (h == Horizontal::kLineEnd) break;
      if (h == Horizontal::kOutside) {
        result = bad_position(a0);
        break;
      }
      continue;
    }
    if (static_cast<uint32_t>(m + 3) <= 6) {  // vertical
      const bool ok =
          walk.black ? vertical<true>(walk.c, a0, walk.black_start, width, walk.w, walk.fault, m)
                     : vertical<false>(walk.c, a0, walk.black_start, width, walk.w, walk.fault, m);
      if (!ok) {
        result = bad_position(walk.fault);
        break;
      }
      walk.black = !walk.black;
      continue;
    }
    if (m == rst_ccitt::kModePass) {
      // b2: the change after b1 to the colour at a0.
      const Next n = advance<Pick::kMasks>(walk.c, a0);
      a0 = walk.black ? n.s1 : (n.s0 <= a0 ? n.e1 : n.e0);
      continue;
    }
    result = fail(mode_, m, a0);
    break;
  }
  out = walk.w;
  return result;
}
