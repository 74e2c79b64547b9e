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

// The AT pixel (x - tx, y) for tx above 24, from the stored bytes of line y
// (16 zero bytes left of it cover tx up to 127).
inline uint32_t stored_pixel(const uint8_t* line, int32_t pos) {
  return (line[pos >> 3] >> (7 - (pos & 7))) & 1u;
}

}  // namespace jbig_core
