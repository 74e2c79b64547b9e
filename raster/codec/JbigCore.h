// Pieces of the JBIG core that the encoder and the decoder share: line slots,
// state checks, the parameter check, the stripe start with its ATMOVE and
// template choice, the line progression, and the context formation of the
// two lowest-layer templates. Private to JbigContext.cpp, JbigEncoder.cpp and
// JbigDecoder.cpp.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "raster/codec/JbigContext.h"

// The busy-line coders are built twice on x86-64 (ELF): as plain x86-64
// and with BMI2, whose shifts by a register amount need neither the CL
// register nor a copy of the shifted value; the loader picks one for the
// processor once. Only for functions of internal linkage (see
// raster/core/RstCpuClones.h).
#if defined(__x86_64__) && defined(__ELF__)
#define JBIG_BUSY_CODER __attribute__((target_clones("bmi2", "default")))
#else
#define JBIG_BUSY_CODER
#endif

namespace jbig_core {

// Contexts of the typical-prediction decision.
inline constexpr uint32_t kTpContextTwoLine = 0x195;
inline constexpr uint32_t kTpContextThreeLine = 0x0e5;

inline uint8_t* line_data(JbigContext* c, uint16_t slot) {
  return c->lines[slot] + kJbigLeftMargin;
}

inline uint32_t line_bytes(const JbigContext* c) { return (c->xd + 7) / 8; }

inline bool in_state(const JbigContext* c, uint32_t direction, uint32_t phases) {
  return (c->state & direction) != 0 && (c->state & phases) != 0;
}

// Sets status 3 unless the context is in one of `phases` of `direction`.
inline bool require_state(JbigContext* c, uint32_t direction, uint32_t phases) {
  if (in_state(c, direction, phases)) return true;
  rstJbigSetStatus(c, kJbigBadState);
  return false;
}

// True when the status is clear and the context is in one of `phases` of
// `direction`; else sets status 3 (unless a status is already set).
inline bool enter(JbigContext* c, uint32_t direction, uint32_t phases) {
  return c->status == 0 && require_state(c, direction, phases);
}

// The common start: from Init the parameter check first, then the line
// slots cleared and state Ready. False when the check failed.
bool start(JbigContext* c, uint32_t direction);

inline bool all_done(const JbigContext* c) { return c->plane >= c->p || c->y >= c->yd; }

// Runs the parameter rules in order; the first failure becomes the status.
uint32_t check_parameters(JbigContext* c);

// Clears every line slot the image uses and assigns each plane its history.
void prepare_lines(JbigContext* c);

// The per-line work before coding: the stripe start (reset of history, LNTP
// and AT position when the plane's reset flag is set), the ATMOVE list and
// the template variant. Returns true at the first line of a stripe.
bool begin_line(JbigContext* c);

// The line progression after a line: history rotation, the next line,
// stripe or plane. `sdrst` tells whether the stripe just ended with SDRST.
void end_line(JbigContext* c, bool sdrst);

// Whether the next line goes to the busy coder, which has no short path
// for a more probable symbol (a branch that mispredicts on lines that
// renormalise often). A line coded on the short path turns busy when more
// than one decision in eight renormalised (`renorms`); a busy line stays
// busy while it moves more than one code byte per 64 decisions (`bytes`,
// counting the calls that moved one), which costs nothing per decision.
inline bool turns_busy(uint32_t renorms, uint32_t coded) { return renorms * 8 > coded; }
inline bool stays_busy(uint32_t bytes, uint32_t coded) { return bytes * 64 > coded; }

// Context formation. `w1` and `w2` hold bytes i-1, i, i+1 of lines y-1 and
// y-2 in bits 23..0; `wc` holds the pixels of line y before x, the last in
// bit 0; `j` is x mod 8 and `at` the AT pixel of the variant.
template <bool kTwoLine, bool kDefaultAt>
inline uint32_t context(uint32_t w1, uint32_t w2, uint32_t wc, int j, uint32_t at) {
  if constexpr (kTwoLine) {
    if constexpr (kDefaultAt) {
      (void)at;
      (void)w2;
      return (((w1 >> (13 - j)) & 0x3f) << 4) | (wc & 0xf);
    } else {
      (void)w2;
      return (((w1 >> (13 - j)) & 0x3e) << 4) | (at << 4) | (wc & 0xf);
    }
  } else {
    if constexpr (kDefaultAt) {
      (void)at;
      return (((w1 >> (13 - j)) & 0x1f) << 2) | (((w2 >> (14 - j)) & 7) << 7) | (wc & 3);
    } else {
      return (((w1 >> (14 - j)) & 0xf) << 3) | (at << 2) | (((w2 >> (14 - j)) & 7) << 7) | (wc & 3);
    }
  }
}

// Sliding windows over lines y-1 and y-2 (bytes i-1, i, i+1 in bits 23..0)
// and over the pixels of line y before x (the last in bit 0).
template <bool kTwoLine>
struct LineWindows {
  const uint8_t* p1;
  const uint8_t* p2;
  uint32_t w1;
  uint32_t w2;
  uint32_t wc = 0;

  LineWindows(const uint8_t* line1, const uint8_t* line2)
      : p1(line1),
        p2(line2),
        w1((uint32_t{line1[0]} << 8) | line1[1]),
        w2(kTwoLine ? 0 : (uint32_t{line2[0]} << 8) | line2[1]) {}

  // Moves the windows above on to byte i + 1.
  void next_byte(uint32_t i) {
    w1 = ((w1 << 8) | p1[i + 2]) & 0xffffff;
    if (!kTwoLine) w2 = ((w2 << 8) | p2[i + 2]) & 0xffffff;
  }
};

// v != 0 ? t : f as a conditional move. Where a decision is a coin toss (a
// dithered page), a branch would mispredict half the time; compilers may
// still pick one for a ternary, so on x86-64 the move is spelt out.
inline uint32_t select_nonzero(uint32_t v, uint32_t t, uint32_t f) {
#if defined(__x86_64__)
  __asm__("testl %[v], %[v]\n\tcmovnzl %[t], %[f]" : [f] "+r"(f) : [v] "r"(v), [t] "r"(t) : "cc");
  return f;
#else
  return v != 0 ? t : f;
#endif
}

// The conditions of select3, on a word as a signed value.
enum class When { kNonZero, kNegative, kNotNegative };

// One test for three conditional moves: when v meets kWhen, f1, f2 and f3
// take t1, t2 and t3.
template <When kWhen>
inline void select3(uint32_t v, uint32_t& f1, uint32_t t1, uint32_t& f2, uint32_t t2, uint32_t& f3,
                    uint32_t t3) {
#if defined(__x86_64__)
#define JBIG_SELECT3(cc)                                                                        \
  __asm__("testl %[v], %[v]\n\tcmov" cc "l %[t1], %[f1]\n\tcmov" cc "l %[t2], %[f2]\n\tcmov" cc \
          "l %[t3], %[f3]"                                                                      \
          : [f1] "+r"(f1), [f2] "+r"(f2), [f3] "+r"(f3)                                         \
          : [v] "r"(v), [t1] "rm"(t1), [t2] "rm"(t2), [t3] "rm"(t3)                             \
          : "cc")
  if constexpr (kWhen == When::kNonZero) JBIG_SELECT3("nz");
  if constexpr (kWhen == When::kNegative) JBIG_SELECT3("s");
  if constexpr (kWhen == When::kNotNegative) JBIG_SELECT3("ns");
#undef JBIG_SELECT3
#else
  const bool met = kWhen == When::kNonZero    ? v != 0
                   : kWhen == When::kNegative ? static_cast<int32_t>(v) < 0
                                              : static_cast<int32_t>(v) >= 0;
  if (met) {
    f1 = t1;
    f2 = t2;
    f3 = t3;
  }
#endif
}

// The windows over the lines above for byte i: bytes i-1, i, i+1 in bits
// 23..0 (byte -1 is the zero margin).
template <bool kTwoLine>
inline void load_windows(const uint8_t* p1, const uint8_t* p2, uint32_t i, uint32_t& w1,
                         uint32_t& w2) {
  const uint8_t* b1 = p1 + i;
  const uint8_t* b2 = p2 + i;
  w1 = (uint32_t{b1[-1]} << 16) | (uint32_t{b1[0]} << 8) | b1[1];
  w2 = kTwoLine ? 0 : (uint32_t{b2[-1]} << 16) | (uint32_t{b2[0]} << 8) | b2[1];
}

// Moves the windows from byte i on to byte i + 1.
template <bool kTwoLine>
inline void next_windows(const uint8_t* p1, const uint8_t* p2, uint32_t i, uint32_t& w1,
                         uint32_t& w2) {
  w1 = ((w1 << 8) | p1[i + 2]) & 0xffffff;
  if (!kTwoLine) w2 = ((w2 << 8) | p2[i + 2]) & 0xffffff;
}

// True when every template pixel of the eight pixels of byte i is white,
// given the windows of byte i and the pixels of this line before it.
template <bool kTwoLine>
inline bool white_template(uint32_t w1, uint32_t w2, uint32_t wc) {
  constexpr uint32_t kMask1 = kTwoLine ? 0x7ffc0 : 0x3ffc0;
  constexpr uint32_t kMask2 = kTwoLine ? 0 : 0x1ff80;
  constexpr uint32_t kMaskC = kTwoLine ? 0xf : 0x3;
  return ((wc & kMaskC) | (w1 & kMask1) | (w2 & kMask2)) == 0;
}

// After a byte k-1 with an all-white template and white pixels, whether
// byte k has one too as far as the lines above go: bytes k and k+1 above
// are white (a little more than the template needs).
template <bool kTwoLine>
inline bool white_above(const uint8_t* p1, const uint8_t* p2, uint32_t k) {
  uint32_t above = p1[k] | p1[k + 1];
  if (!kTwoLine) above |= p2[k] | p2[k + 1];
  return above == 0;
}

// The AT pixel (x - tx, y) for tx above 24, from the stored bytes of line y
// (16 zero bytes left of it cover tx up to 127).
inline uint32_t stored_pixel(const uint8_t* line, int32_t pos) {
  return (line[pos >> 3] >> (7 - (pos & 7))) & 1u;
}

// The contexts of the 64 pixels of bytes 8g .. 8g+7 of a line, formed at
// once from the stored lines: `cx[j][b]` belongs to pixel j of byte 8g + b.
// Coding then reads each context with one load instead of assembling it
// from line windows per pixel. With the line being coded known (the
// encoder), an entry is the context with the pixel in bit 15; without it
// (the decoder), an entry holds the template pixels of the lines above and
// the pixels of the line itself are added while decoding.
struct ContextGroup {
  alignas(16) uint16_t cx[8][8];
  // Bits 2b and 2b+1 set when every entry of byte b is zero: its template
  // pixels above (and, with the line, its own and those before it) white.
  uint32_t white;
};

// One field of a group entry: from line `row` (0: y-2, 1: y-1, 2: y), the
// 16-bit window starting `lead` pixels left of the byte's first pixel x,
// shifted right by `down` (left when negative) so that pixel x's field
// lands under `mask`; each later pixel of the byte shifts one less.
struct RowField {
  int row;
  int lead;  // 2: pixel x-2 in bit 11 (x+9 in bit 0); 4: x-4 in bit 15 (x+11 in bit 0)
  int down;
  uint16_t mask;
};

// The fields of each variant; unused ones have mask 0.
template <bool kTwoLine, bool kWithLine>
struct GroupLayout;
template <>
struct GroupLayout<false, false> {  // three lines, decoder: y-2 in 9..7, y-1 in 6..2
  static constexpr RowField kFields[4] = {{0, 2, 1, 0x380}, {1, 2, 5, 0x7c}, {}, {}};
};
template <>
struct GroupLayout<false, true> {  // three lines, encoder: y in 1..0, the pixel in 15
  static constexpr RowField kFields[4] = {
      {0, 2, 1, 0x380}, {1, 2, 5, 0x7c}, {2, 2, 10, 0x3}, {2, 2, -6, 0x8000}};
};
template <>
struct GroupLayout<true, false> {  // two lines, decoder: y-1 in 9..4
  static constexpr RowField kFields[4] = {{1, 4, 5, 0x3f0}, {}, {}, {}};
};
template <>
struct GroupLayout<true, true> {  // two lines, encoder: y in 3..0, the pixel in 15
  static constexpr RowField kFields[4] = {
      {1, 4, 5, 0x3f0}, {2, 4, 12, 0xf}, {2, 4, -4, 0x8000}, {}};
};

// Forms the group g of the line whose lines above are `p1` (y-1) and `p2`
// (y-2) and which is `cur` itself. Reads from one byte before 8g to one
// byte after 8g + 7: the zero margins cover both ends of a line.
template <bool kTwoLine, bool kWithLine>
inline void group_contexts(const uint8_t* p1, const uint8_t* p2, const uint8_t* cur, uint32_t g,
                           ContextGroup& out) {
  using Layout = GroupLayout<kTwoLine, kWithLine>;
  const uint8_t* rows[3] = {p2, p1, cur};
  const uint32_t at = 8 * g;
#if defined(__x86_64__)
  const __m128i zero = _mm_setzero_si128();
  auto bytes = [&](const uint8_t* row, int from) {
    __m128i v;
    std::memcpy(&v, row + at + from, 8);
    return _mm_unpacklo_epi8(_mm_move_epi64(v), zero);
  };
  __m128i windows[4];
  for (int f = 0; f < 4; ++f) {
    const RowField field = Layout::kFields[f];
    if (field.mask == 0) {
      windows[f] = zero;
      continue;
    }
    const uint8_t* row = rows[field.row];
    const __m128i left = bytes(row, -1);
    const __m128i mid = bytes(row, 0);
    const __m128i right = bytes(row, 1);
    windows[f] = field.lead == 2
                     ? _mm_or_si128(_mm_or_si128(_mm_slli_epi16(left, 10), _mm_slli_epi16(mid, 2)),
                                    _mm_srli_epi16(right, 6))
                     : _mm_or_si128(_mm_or_si128(_mm_slli_epi16(left, 12), _mm_slli_epi16(mid, 4)),
                                    _mm_srli_epi16(right, 4));
  }
  __m128i any = zero;
  auto pixel = [&]<int kJ>(std::integral_constant<int, kJ>) {
    __m128i t = zero;
    auto add = [&]<int kF>(std::integral_constant<int, kF>) {
      constexpr RowField f = Layout::kFields[kF];
      if constexpr (f.mask != 0) {
        constexpr int down = f.down - kJ;
        __m128i v = windows[kF];
        if constexpr (down > 0) v = _mm_srli_epi16(v, down);
        if constexpr (down < 0) v = _mm_slli_epi16(v, -down);
        t = _mm_or_si128(t, _mm_and_si128(v, _mm_set1_epi16(static_cast<short>(f.mask))));
      }
    };
    add(std::integral_constant<int, 0>{});
    add(std::integral_constant<int, 1>{});
    add(std::integral_constant<int, 2>{});
    add(std::integral_constant<int, 3>{});
    _mm_store_si128(reinterpret_cast<__m128i*>(out.cx[kJ]), t);
    any = _mm_or_si128(any, t);
  };
  [&]<int... kJ>(std::integer_sequence<int, kJ...>) {
    (pixel(std::integral_constant<int, kJ>{}), ...);
  }
  (std::make_integer_sequence<int, 8>{});
  out.white = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi16(any, zero)));
#else
  out.white = 0;
  for (uint32_t b = 0; b < 8; ++b) {
    uint32_t windows[4];
    for (int f = 0; f < 4; ++f) {
      const RowField field = Layout::kFields[f];
      const uint8_t* p = rows[field.row] + at + b;
      windows[f] = field.mask == 0   ? 0
                   : field.lead == 2 ? (p[-1] << 10 | p[0] << 2 | p[1] >> 6) & 0xffff
                                     : (p[-1] << 12 | p[0] << 4 | p[1] >> 4) & 0xffff;
    }
    uint32_t any = 0;
    for (int j = 0; j < 8; ++j) {
      uint32_t t = 0;
      for (int f = 0; f < 4; ++f) {
        const RowField field = Layout::kFields[f];
        const int down = field.down - j;
        const uint32_t v = down >= 0 ? windows[f] >> down : (windows[f] << -down) & 0xffff;
        t |= v & field.mask;
      }
      out.cx[j][b] = static_cast<uint16_t>(t);
      any |= t;
    }
    if (any == 0) out.white |= 3u << (2 * b);
  }
#endif
}

}  // namespace jbig_core
