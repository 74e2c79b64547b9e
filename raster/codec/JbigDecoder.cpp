// The JBIG decoder: the BIH, then stripes of QM-coded lines with the marker
// segments between them. Accepts moved AT pixels, SDRST stripes, NEWLEN with
// VLENGTH, comments and stripe data whose trailing 0x00 bytes were dropped.
#include <cassert>
#include <cstring>

#include "raster/codec/JbigContext.h"
#include "raster/codec/JbigCore.h"
#include "raster/codec/JbigQmTable.h"

namespace {

using jbig_core::line_bytes;
using jbig_core::line_data;

constexpr uint8_t kMarker = 0xff;
constexpr uint8_t kStuff = 0x00;
constexpr uint8_t kSdNorm = 0x02;
constexpr uint8_t kSdRst = 0x03;
constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kNewLen = 0x05;
constexpr uint8_t kAtMove = 0x06;
constexpr uint8_t kComment = 0x07;

// One byte: the last one given back, else the source's next; nothing is
// asked of the source once the status is set.
inline uint8_t get(JbigContext* c) {
  if (c->pushback_count > 0) return c->pushback[--c->pushback_count];
  if (c->status != 0) return 0;
  return c->source(c, c->user);
}

// The look-ahead gives back at most two bytes at a time, so the 8-byte stack
// never overflows.
inline void unget(JbigContext* c, uint8_t b) {
  assert(c->pushback_count < sizeof c->pushback);
  if (c->pushback_count < sizeof c->pushback) c->pushback[c->pushback_count++] = b;
}

uint32_t get32(JbigContext* c) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | get(c);
  return v;
}

void set_state(JbigContext* c, uint32_t phase) { c->state = kJbigDecoder | phase; }

bool in_stripe(const JbigContext* c) { return (c->state & kJbigInStripe) != 0; }

// Joins `pending_at` in decreasing yat; a later request for the same line
// goes in front of the earlier ones and so is applied after them.
void add_at_move(JbigContext* c, const JbigAtMove& m) {
  JbigAtList& list = c->pending_at;
  uint32_t i = 0;
  while (i < list.count && list.entries[i].yat > m.yat) ++i;
  std::memmove(&list.entries[i + 1], &list.entries[i], (list.count - i) * sizeof(JbigAtMove));
  list.entries[i] = m;
  ++list.count;
}

// The floating marker segments before a stripe. `done` is the number of
// lines the current plane has delivered; NEWLEN may not go below it nor
// grow the height.
void read_floating(JbigContext* c, uint32_t done) {
  while (c->status == 0) {
    const uint8_t b = get(c);
    if (c->status != 0) {
      // Data that ends between marker segments (after the NEWLEN that
      // follows the last stripe) is no failure yet: a line that needs more
      // bytes asks the source again and fails then.
      if (c->status == kJbigIoFailed && c->pushback_count == 0) c->status = 0;
      return;
    }
    if (b != kMarker) {
      unget(c, b);
      return;
    }
    const uint8_t code = get(c);
    if (c->status != 0) return;
    switch (code) {
      case kAbort:
        rstJbigSetStatus(c, kJbigAborted);
        return;
      case kNewLen: {
        const uint32_t yd = get32(c);
        if (c->status != 0) return;
        if (!(c->options & kJbigVLength) || yd > c->yd || yd < done || yd == 0) {
          rstJbigSetStatus(c, kJbigBadNewLen);
          return;
        }
        c->yd = yd;
        break;
      }
      case kAtMove: {
        JbigAtMove m;
        m.yat = get32(c);
        m.tx = static_cast<int8_t>(get(c));
        m.ty = get(c);
        if (c->status != 0) return;
        if (c->pending_at.count >= kJbigMaxAtMoves) {
          rstJbigSetStatus(c, kJbigTooManyAtMoves);
          return;
        }
        const int lo = m.ty != 0 ? -static_cast<int>(c->mx) : 0;
        if (m.tx < lo || m.tx > static_cast<int>(c->mx)) {
          rstJbigSetStatus(c, kJbigBadTx);
          m.tx = 0;
        }
        if (m.ty > c->my) {
          rstJbigSetStatus(c, kJbigBadTy);
          m.ty = 0;
          m.tx = 0;
        }
        add_at_move(c, m);
        break;
      }
      case kComment: {
        // Skipped byte by byte: nothing is allocated for it.
        for (uint32_t n = get32(c); n > 0 && c->status == 0; --n) get(c);
        break;
      }
      default:
        unget(c, code);
        unget(c, b);
        return;
    }
  }
}

// T.82 BYTEIN with the markers inside stripe data; after the stripe's end
// marker the register is fed 0 bits. Returns the new code register.
uint32_t byte_in(JbigContext* c, uint32_t creg) {
  if (!in_stripe(c)) return creg;
  const uint8_t b = get(c);
  if (b != kMarker) return creg | uint32_t{b} << 8;
  const uint8_t b1 = get(c);
  switch (b1) {
    case kStuff:
      return creg | 0xff00;
    case kSdNorm:
      set_state(c, kJbigStripeEnded);
      return creg;
    case kSdRst:
      set_state(c, kJbigReady);
      return creg;
    case kAbort:
      rstJbigSetStatus(c, kJbigAborted);
      return creg;
    default:
      unget(c, b1);
      return creg | 0xff00;
  }
}

struct Shifted {
  uint32_t creg;
  int32_t ct;
};

// Shifts `n` bits into the code register, reading a byte at every eighth.
// Takes and returns values so that the registers of the caller's loop stay
// in machine registers.
__attribute__((noinline)) Shifted shift_in(JbigContext* c, uint32_t creg, int32_t ct, int n) {
  while (n > 0) {
    if (ct == 0) {
      creg = byte_in(c, creg);
      ct = 8;
    }
    const int k = n < ct ? n : ct;
    creg <<= k;
    ct -= k;
    n -= k;
  }
  return {creg, ct};
}

// The QM decoder's registers held in locals while a line is decoded.
struct QmDecoder {
  JbigContext* c;
  JbigPlaneState& ps;
  uint8_t* st;
  uint32_t a;
  uint32_t creg;
  int32_t ct;
  uint32_t renorms = 0;

  QmDecoder(JbigContext* ctx, JbigPlaneState& p)
      : c(ctx), ps(p), st(p.st), a(p.a), creg(p.c), ct(p.ct) {}
  void store() {
    ps.a = a;
    ps.c = creg;
    ps.ct = ct;
  }

  // T.82 DECODE in context `cx`.
  inline uint32_t decode(uint32_t cx) {
    const uint32_t s = st[cx];
    const uint32_t e = jbig_qm::kPackedStates[s];
    a -= e & 0xffff;
    return decide(cx, s, e);
  }

  // The rest of T.82 DECODE in context `cx` with state `s` and its table
  // word `e`, A already lowered by Qe: the decision, the conditional
  // exchange and the state update are mask arithmetic (a dithered page
  // makes every such branch a coin toss), the renormalisation one shift by
  // the position of A's top bit. Stores the new state; returns the pixel.
  inline uint32_t decide(uint32_t cx, uint32_t s, uint32_t e) {
    using jbig_core::select_below;
    const uint32_t qe = e & 0xffff;
    const uint32_t chigh = creg >> 16;
    const uint32_t lps = static_cast<uint32_t>((a < qe) == (chigh < a));
    // Both outcomes are renormalised before the choice: A shifted by the
    // position of its top bit ((A << 15) >> top, not waiting for the
    // count), Qe by its shift from the table.
    const int top = __builtin_clz(a) ^ 31;
    const uint32_t a_norm = (a << 15) >> top;
    const uint32_t qe_shift = jbig_qm::kQeShifts[s];
    creg = select_below(chigh, a, creg, creg - (a << 16));
    const int n = static_cast<int>(select_below(chigh, a, 15 - top, qe_shift));
    a = select_below(chigh, a, a_norm, qe << qe_shift);
    // Renormalisation, and with it the state change, happens exactly when
    // A was below one half.
    renorms += static_cast<uint32_t>(n != 0);
    const uint32_t next = (e >> (16 + 8 * lps)) & 0xff;
    st[cx] = static_cast<uint8_t>(jbig_core::select_nonzero(static_cast<uint32_t>(n), next, s));
    if (n <= ct) [[likely]] {
      creg <<= n;
      ct -= n;
    } else {
      const Shifted r = shift_in(c, creg, ct, n);
      creg = r.creg;
      ct = r.ct;
    }
    return (s >> 7) ^ lps;
  }
};

// Decodes the pixels of the current line with a moved AT pixel: kAt 1 reads
// (x - tx, y) from the bits decoded so far, 2 from stored bytes.
template <bool kTwoLine, int kAt>
void decode_moved_at(JbigContext* c, JbigPlaneState& ps) {
  uint8_t* cur = line_data(c, c->cur_line);
  const uint32_t full = c->xd / 8;
  const int tx = ps.tx;
  QmDecoder q(c, ps);
  jbig_core::LineWindows<kTwoLine> w(line_data(c, ps.history[0]), line_data(c, ps.history[1]));
  auto pixel = [&](uint32_t i, int j) {
    uint32_t at = 0;
    if constexpr (kAt == 1) at = (w.wc >> (tx - 1)) & 1;
    if constexpr (kAt == 2) at = jbig_core::stored_pixel(cur, static_cast<int32_t>(8 * i) + j - tx);
    w.wc = (w.wc << 1) | q.decode(jbig_core::context<kTwoLine, false>(w.w1, w.w2, w.wc, j, at));
  };
  for (uint32_t i = 0; i < full; ++i) {
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) pixel(i, j);
    cur[i] = static_cast<uint8_t>(w.wc);
    w.next_byte(i);
  }
  const int rest = static_cast<int>(c->xd % 8);
  if (rest != 0) {
    for (int j = 0; j < rest; ++j) pixel(full, j);
    cur[full] = static_cast<uint8_t>(w.wc << (8 - rest));
  }
  q.store();
}

// Decodes the pixels of the current line with the template's own AT pixel.
// White bytes whose template pixels are all white are tried as eight more
// probable decisions of context 0 at once, and runs of them as long as A
// stays at or above one half and the code register in the lower interval.
// Other pixels are decided one by one; each decision stores its context's
// state before the two candidate states of the next pixel (and their table
// words) are loaded, so that the decision only picks among loaded values: a
// load from another context does not wait for the store, one from the same
// context gets the stored value.
//
// kBusy leaves out the early exit of a more probable symbol without
// renormalisation, which mispredicts on pages that renormalise often.
// Returns whether the line renormalised at more than one decision in eight.
template <bool kTwoLine, bool kBusy>
bool decode_default(JbigContext* c, JbigPlaneState& ps) {
  uint8_t* cur = line_data(c, c->cur_line);
  const uint8_t* p1 = line_data(c, ps.history[0]);
  const uint8_t* p2 = line_data(c, ps.history[1]);
  const uint32_t full = c->xd / 8;
  const uint8_t* st = ps.st;
  const uint32_t* table = jbig_qm::kPackedStates.data();
  QmDecoder q(c, ps);
  uint32_t coded = 0;
  uint32_t w1 = 0, w2 = 0, wc = 0;
  jbig_core::load_windows<kTwoLine>(p1, p2, 0, w1, w2);

  uint32_t i = 0;
  while (i < full) {
    if (jbig_core::white_template<kTwoLine>(w1, w2, wc)) {
      const uint32_t s0 = st[0];
      const uint32_t step = (s0 & 0x80) ? 0 : 8 * (table[s0] & 0xffff);
      const uint32_t limit = 0x8000 + step;
      if (step != 0 && q.a >= limit && (q.creg >> 16) < q.a - step) {
        // Byte i, then every following byte with white bytes above it and
        // to its right.
        q.a -= step;
        cur[i] = 0;
        uint32_t k = i + 1;
        while (k < full && q.a >= limit && (q.creg >> 16) < q.a - step &&
               jbig_core::white_above<kTwoLine>(p1, p2, k)) {
          q.a -= step;
          cur[k] = 0;
          ++k;
        }
        wc = 0;
        i = k;
        jbig_core::load_windows<kTwoLine>(p1, p2, i, w1, w2);
        continue;
      }
    }
    uint32_t cx = jbig_core::context<kTwoLine, true>(w1, w2, wc, 0, 0);
    uint32_t s = st[cx];
    uint32_t e = table[s];
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const uint32_t base =
          j < 7 ? jbig_core::context<kTwoLine, true>(w1, w2, wc << 1, j + 1, 0) : 0;
      q.a -= e & 0xffff;
      uint32_t pix;
      if (!kBusy && (q.creg >> 16) < q.a && q.a >= 0x8000) [[likely]] {
        pix = s >> 7;  // no state changed
      } else {
        pix = q.decide(cx, s, e);
      }
      if (j < 7) {
        const uint32_t s0 = st[base];
        const uint32_t s1 = st[base | 1];
        const uint32_t e0 = table[s0];
        const uint32_t e1 = table[s1];
        s = jbig_core::select_nonzero(pix, s1, s0);
        e = jbig_core::select_nonzero(pix, e1, e0);
        cx = base | pix;
      }
      wc = (wc << 1) | pix;
    }
    coded += 8;
    cur[i] = static_cast<uint8_t>(wc);
    jbig_core::next_windows<kTwoLine>(p1, p2, i, w1, w2);
    ++i;
  }
  const int rest = static_cast<int>(c->xd % 8);
  if (rest != 0) {
    for (int j = 0; j < rest; ++j) {
      const uint32_t cx = jbig_core::context<kTwoLine, true>(w1, w2, wc, j, 0);
      const uint32_t s = st[cx];
      const uint32_t e = table[s];
      q.a -= e & 0xffff;
      wc = (wc << 1) | q.decide(cx, s, e);
    }
    cur[full] = static_cast<uint8_t>(wc << (8 - rest));
  }
  q.store();
  return q.renorms * 8 > coded;
}

using LineDecoder = void (*)(JbigContext*, JbigPlaneState&);

template <bool kTwoLine>
void decode_default_line(JbigContext* c, JbigPlaneState& ps) {
  const bool busy =
      ps.busy != 0 ? decode_default<kTwoLine, true>(c, ps) : decode_default<kTwoLine, false>(c, ps);
  ps.busy = busy ? 1 : 0;
}

// One decoder per template variant, 0..5.
constexpr LineDecoder kLineDecoders[6] = {
    decode_default_line<true>,  decode_moved_at<true, 1>,  decode_moved_at<true, 2>,
    decode_default_line<false>, decode_moved_at<false, 1>, decode_moved_at<false, 2>,
};

// Takes a stripe end marker (SDNORM or SDRST) if the next two bytes are
// one; anything else is given back. When the end is `required` (after the
// stripe's last line), ABORT gives status 5 and anything else status 7.
void take_stripe_end(JbigContext* c, bool required) {
  if (!in_stripe(c) || c->status != 0) return;
  const uint8_t b = get(c);
  if (c->status != 0) return;
  if (b != kMarker) {
    if (required) {
      rstJbigSetStatus(c, kJbigNoMarker);  // the byte is consumed
    } else {
      unget(c, b);
    }
    return;
  }
  const uint8_t b1 = get(c);
  if (c->status != 0) return;
  if (b1 == kSdNorm) {
    set_state(c, kJbigStripeEnded);
  } else if (b1 == kSdRst) {
    set_state(c, kJbigReady);
  } else {
    unget(c, b1);
    unget(c, b);
    if (required) rstJbigSetStatus(c, b1 == kAbort ? kJbigAborted : kJbigNoMarker);
  }
}

bool stripe_ended(const JbigContext* c) {
  return (c->state & (kJbigStripeEnded | kJbigReady)) != 0;
}

}  // namespace

uint32_t rstJbigReadHeader(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigDecoder, kJbigInit)) return c->status;
  uint8_t h[kJbigHeaderBytes];
  for (uint8_t& b : h) b = get(c);
  if (c->status != 0) return c->status;
  auto be32 = [&](int at) {
    return (uint32_t{h[at]} << 24) | (uint32_t{h[at + 1]} << 16) | (uint32_t{h[at + 2]} << 8) |
           h[at + 3];
  };
  c->dl = h[0];
  c->d = h[1];
  c->p = h[2];
  c->xd = be32(4);
  c->yd = be32(8);
  c->l0 = be32(12);
  c->mx = h[16];
  c->my = h[17];
  c->order = h[18];
  c->options = h[19];
  set_state(c, kJbigHeaderDone);
  jbig_core::check_parameters(c);
  return c->status;
}

uint32_t rstJbigStartDecoder(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigDecoder, kJbigInit | kJbigHeaderDone)) return c->status;
  if (jbig_core::start(c, kJbigDecoder)) read_floating(c, 0);
  return c->status;
}

uint32_t rstJbigDecodeLine(JbigContext* c, uint8_t* line) {
  if (!jbig_core::enter(c, kJbigDecoder, kJbigStripeEnded | kJbigReady | kJbigInStripe))
    return c->status;
  if (jbig_core::all_done(c)) return 0;
  if (c->y == 0) set_state(c, kJbigReady);
  JbigPlaneState& ps = c->planes[c->plane];
  if (jbig_core::begin_line(c)) {
    if (ps.reset_next) std::memset(ps.st, 0, sizeof ps.st);
    set_state(c, kJbigInStripe);
    // T.82 INITDEC.
    ps.c = byte_in(c, 0) << 8;
    ps.c = byte_in(c, ps.c) << 8;
    ps.c = byte_in(c, ps.c);
    ps.ct = 8;
    ps.a = 0x10000;
  }
  const uint32_t n = line_bytes(c);
  uint8_t* cur = line_data(c, c->cur_line);
  const bool two_line = (c->options & kJbigLrlTwo) != 0;
  bool typical = false;
  if (c->options & kJbigTpBOn) {
    QmDecoder q(c, ps);
    const uint32_t slntp =
        q.decode(two_line ? jbig_core::kTpContextTwoLine : jbig_core::kTpContextThreeLine);
    q.store();
    const uint8_t lntp = (slntp ^ (ps.lntp_prev >> 7)) ? 0 : 0x80;
    ps.lntp_prev = lntp;
    if (lntp == 0) {
      std::memcpy(cur, line_data(c, ps.history[0]), n);
      typical = true;
    }
  }
  if (!typical) kLineDecoders[c->variant](c, ps);
  std::memcpy(line, cur, n);

  // Look-ahead: a stripe whose coded data ends early.
  take_stripe_end(c, false);
  const uint32_t done = c->y + 1;
  if (stripe_ended(c) && c->status == 0) {
    const uint64_t next = uint64_t{c->y} - c->y % c->l0 + c->l0;
    if (next < c->yd || c->yd == 0xffffffffu) read_floating(c, done);
  }
  if (c->status == 0 && (c->y % c->l0 == c->l0 - 1 || done == c->yd)) {
    take_stripe_end(c, true);
    if (c->status == 0 && !stripe_ended(c)) rstJbigSetStatus(c, kJbigBadState);
    if (c->status == 0 && done != c->yd) read_floating(c, done);
  }
  if (c->status != 0) return c->status;
  jbig_core::end_line(c, (c->state & kJbigReady) != 0);
  return c->status;
}

uint32_t rstJbigFinishDecoder(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigDecoder, kJbigStripeEnded | kJbigReady | kJbigInStripe))
    return c->status;
  take_stripe_end(c, true);
  if (c->status == 0 && !stripe_ended(c)) rstJbigSetStatus(c, kJbigBadState);
  if (c->status == 0) set_state(c, kJbigFinished);
  return c->status;
}
