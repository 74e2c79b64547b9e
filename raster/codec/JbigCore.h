// Pieces of the JBIG core that the encoder and the decoder share: line slots,
// state checks, the parameter check, the stripe start with its ATMOVE and
// template choice, the line progression, and the context formation of the
// two lowest-layer templates. Private to JbigContext.cpp, JbigEncoder.cpp and
// JbigDecoder.cpp.
#pragma once

#include <cstdint>
#include <cstring>

#include "raster/codec/JbigContext.h"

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

// x < y ? t : f as a conditional move. Where a decision is a coin toss (a
// dithered page), a branch would mispredict half the time; compilers may
// still pick one for a ternary, so on x86-64 the move is spelt out.
inline uint32_t select_below(uint32_t x, uint32_t y, uint32_t t, uint32_t f) {
#if defined(__x86_64__)
  __asm__("cmpl %[y], %[x]\n\tcmovbl %[t], %[f]"
          : [f] "+r"(f)
          : [x] "r"(x), [y] "ri"(y), [t] "r"(t)
          : "cc");
  return f;
#else
  return x < y ? t : f;
#endif
}

// v != 0 ? t : f as a conditional move, for the same reason.
inline uint32_t select_nonzero(uint32_t v, uint32_t t, uint32_t f) {
#if defined(__x86_64__)
  __asm__("testl %[v], %[v]\n\tcmovnzl %[t], %[f]" : [f] "+r"(f) : [v] "r"(v), [t] "r"(t) : "cc");
  return f;
#else
  return v != 0 ? t : f;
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

}  // namespace jbig_core
