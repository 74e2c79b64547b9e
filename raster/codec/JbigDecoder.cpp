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
  uint32_t renorms = 0;  // counted on the short path only
  uint32_t refills = 0;  // calls for more code bytes

  QmDecoder(JbigContext* ctx, JbigPlaneState& p)
      : c(ctx), ps(p), st(p.st), a(p.a), creg(p.c), ct(p.ct) {}
  void store() {
    ps.a = a;
    ps.c = creg;
    ps.ct = ct;
  }

  // Qe times eight for context 0 when its more probable symbol is 0 (white
  // bytes may then be decided eight at once), else 0.
  inline uint32_t white_step() const {
    const uint32_t s = st[0];
    return (s & 0x80) ? 0 : 8 * (jbig_qm::kEntries[s].qe_pair & 0xffff);
  }

  // T.82 DECODE in context `cx`.
  inline uint32_t decode(uint32_t cx) {
    const uint32_t s = st[cx];
    return decide(cx, s, jbig_qm::kEntries[s].qe_pair);
  }

  // T.82 DECODE in context `cx` with state `s` and its Qe pair `w` (Qe and
  // Qe renormalised); returns the pixel. kCount counts the
  // renormalisations.
  template <bool kCount = false>
  inline uint32_t decide(uint32_t cx, uint32_t s, uint32_t w) {
    return static_cast<uint32_t>(~decide_sign<kCount>(cx, s, w)) >> 31;
  }

  // The same, returning a word whose sign bit is clear when the pixel is 1,
  // ready for a conditional move two steps sooner than the pixel itself.
  // The decision, the conditional exchange and the state update are mask
  // arithmetic (a dithered page makes every such branch a coin toss), the
  // renormalisation one shift by a table value. Stores the new state.
  //
  // With A lowered by Qe, the symbol is the less probable one exactly when
  // A < Qe and CHIGH < A agree. Both are signs of differences (the values
  // are below 2^17): (A - Qe) ^ (CHIGH - A) has its sign bit set when they
  // differ, and after the more probable symbol (bit 7 of the state, moved
  // to bit 31) is xored in, when the pixel is 0.
  template <bool kCount = false>
  inline int32_t decide_sign(uint32_t cx, uint32_t s, uint32_t w) {
    const jbig_qm::QmEntry& e = jbig_qm::kEntries[s];
    const uint32_t qe = w & 0xffff;
    a -= qe;
    const uint32_t below = (creg >> 16) - a;  // sign: CHIGH < A, no exchange
    const uint32_t differ = (a - qe) ^ below;
    // Both outcomes are renormalised before the choice: A by its shift
    // (jbig_qm::norm_shift), Qe as the table holds it.
    const uint32_t a_shift = jbig_qm::norm_shift(a);
    const uint32_t a_norm = a << a_shift;
    uint32_t c_new = creg - (a << 16);
    uint32_t n = e.shift;
    uint32_t a_new = w >> 16;
    jbig_core::select3<jbig_core::When::kNegative>(below, c_new, creg, n, a_shift, a_new, a_norm);
    a = a_new;
    // Renormalisation, and with it the state change, happens exactly when
    // A was below one half; the sign of `differ` is the flag of a more
    // probable symbol.
    st[cx] = static_cast<uint8_t>(jbig_core::select_nonzero(n, e.after[1 + (differ >> 31)], s));
    if constexpr (kCount) renorms += static_cast<uint32_t>(n != 0);
    if (n <= static_cast<uint32_t>(ct)) [[likely]] {
      creg = c_new << n;
      ct -= static_cast<int32_t>(n);
    } else {
      ++refills;
      const Shifted r = shift_in(c, c_new, ct, static_cast<int>(n));
      creg = r.creg;
      ct = r.ct;
    }
    return static_cast<int32_t>(differ ^ (s << 24));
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
// Other pixels are decided one by one, a more probable symbol without
// renormalisation on a short path; each decision stores its context's state
// before the two candidate states of the next pixel (and their Qe pairs)
// are loaded, so that the decision only picks among loaded values: a load
// from another context does not wait for the store, one from the same
// context gets the stored value.
// Returns whether the next line goes to decode_busy (jbig_core::turns_busy).
template <bool kTwoLine>
bool decode_default(JbigContext* c, JbigPlaneState& ps) {
  uint8_t* cur = line_data(c, c->cur_line);
  const uint8_t* p1 = line_data(c, ps.history[0]);
  const uint8_t* p2 = line_data(c, ps.history[1]);
  const uint32_t full = c->xd / 8;
  const uint8_t* st = ps.st;
  const jbig_qm::QmEntry* table = jbig_qm::kEntries.data();
  QmDecoder q(c, ps);
  uint32_t coded = 0;
  uint32_t w1 = 0, w2 = 0, wc = 0;
  jbig_core::load_windows<kTwoLine>(p1, p2, 0, w1, w2);
  // Decides the pixels j < count of byte i; the first context is formed
  // in full, each later one from its base and the pixel before it.
  auto pixels = [&](int count) {
    uint32_t cx = jbig_core::context<kTwoLine, true>(w1, w2, wc, 0, 0);
    uint32_t s = st[cx];
    uint32_t w = table[s].qe_pair;
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      if (j == count) break;
      const uint32_t base =
          j < 7 ? jbig_core::context<kTwoLine, true>(w1, w2, wc << 1, j + 1, 0) : 0;
      const uint32_t a = q.a - (w & 0xffff);
      uint32_t pix;
      if ((q.creg >> 16) < a && a >= 0x8000) [[likely]] {
        q.a = a;
        pix = s >> 7;  // no state changed
      } else {
        pix = q.decide<true>(cx, s, w);
      }
      if (j < 7) {
        const uint32_t s0 = st[base];
        const uint32_t s1 = st[base | 1];
        const uint32_t w0 = table[s0].qe_pair;
        const uint32_t w1 = table[s1].qe_pair;
        s = jbig_core::select_nonzero(pix, s1, s0);
        w = jbig_core::select_nonzero(pix, w1, w0);
        cx = base | pix;
      }
      wc = (wc << 1) | pix;
    }
  };

  uint32_t i = 0;
  while (i < full) {
    if (jbig_core::white_template<kTwoLine>(w1, w2, wc)) {
      const uint32_t step = q.white_step();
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
    pixels(8);
    coded += 8;
    cur[i] = static_cast<uint8_t>(wc);
    jbig_core::next_windows<kTwoLine>(p1, p2, i, w1, w2);
    ++i;
  }
  const int rest = static_cast<int>(c->xd % 8);
  if (rest != 0) {
    pixels(rest);
    cur[full] = static_cast<uint8_t>(wc << (8 - rest));
  }
  q.store();
  return jbig_core::turns_busy(q.renorms, coded);
}

// Decodes the pixels of the current line of a page that renormalises often,
// the template pixels of the lines above formed 64 at a time (see
// jbig_core::group_contexts), every decision on the full path, the next
// states loaded ahead as in decode_default. White bytes with an all-white
// template are still tried as eight decisions at once.
template <bool kTwoLine>
[[gnu::always_inline]] inline bool decode_busy(JbigContext* c, JbigPlaneState& ps) {
  uint8_t* cur = line_data(c, c->cur_line);
  const uint8_t* p1 = line_data(c, ps.history[0]);
  const uint8_t* p2 = line_data(c, ps.history[1]);
  const uint32_t full = c->xd / 8;
  const uint32_t rest = c->xd % 8;
  const uint8_t* st = ps.st;
  const jbig_qm::QmEntry* table = jbig_qm::kEntries.data();
  // The pixels of this line in the context, the nearest in bit 0.
  constexpr uint32_t kLine = kTwoLine ? 0xf : 0x3;
  QmDecoder q(c, ps);
  jbig_core::ContextGroup group;
  group.white = 0;
  uint32_t coded = 0;
  uint32_t wc = 0;
  // The context of the next pixel with its state and Qe pair, loaded while
  // the pixel before it was decided (`ahead`), or formed anew.
  uint32_t cx = 0, s = 0, w = 0;
  bool ahead = false;
  // The template pixels above of the first pixel of the byte after the
  // group's last one.
  uint32_t after_group = 0;
  // Decodes `count` pixels of byte b of the group into the low bits of wc;
  // the last one loads ahead for the first pixel of the next byte.
  auto pixels = [&](uint32_t b, uint32_t count) {
    if (!ahead) {
      cx = group.cx[0][b] | (wc & kLine);
      s = st[cx];
      w = table[s].qe_pair;
    }
#pragma GCC unroll 8
    for (uint32_t j = 0; j < 8; ++j) {
      if (j == count) break;
      const uint32_t above = j < 7 ? group.cx[j + 1][b] : b < 7 ? group.cx[0][b + 1] : after_group;
      const uint32_t base = above | ((wc << 1) & kLine);
      const int32_t sign = q.decide_sign(cx, s, w);
      const uint32_t base1 = base | 1;
      s = st[base];
      const uint32_t s1 = st[base1];
      w = table[s].qe_pair;
      const uint32_t w1 = table[s1].qe_pair;
      cx = base;
      jbig_core::select3<jbig_core::When::kNotNegative>(static_cast<uint32_t>(sign), s, s1, w, w1,
                                                        cx, base1);
      wc = (wc << 1) | (cx & 1);
    }
    ahead = count == 8;
  };
  const uint32_t bytes = full + (rest != 0 ? 1 : 0);
  for (uint32_t i = 0; i < full; ++i) {
    const uint32_t b = i & 7;
    if (b == 0) {
      jbig_core::group_contexts<kTwoLine, false>(p1, p2, cur, i / 8, group);
      after_group = 0;
      if (i + 8 < bytes) {
        uint32_t w1 = 0, w2 = 0;
        jbig_core::load_windows<kTwoLine>(p1, p2, i + 8, w1, w2);
        after_group = jbig_core::context<kTwoLine, true>(w1, w2, 0, 0, 0);
      }
    }
    if (((group.white >> (2 * b)) & 1) != 0 && (wc & kLine) == 0) {
      const uint32_t step = q.white_step();
      if (step != 0 && q.a >= 0x8000 + step && (q.creg >> 16) < q.a - step) {
        q.a -= step;
        cur[i] = 0;
        wc = 0;
        ahead = false;
        continue;
      }
    }
    pixels(b, 8);
    coded += 8;
    cur[i] = static_cast<uint8_t>(wc);
  }
  if (rest != 0) {
    if (full % 8 == 0) {
      jbig_core::group_contexts<kTwoLine, false>(p1, p2, cur, full / 8, group);
      after_group = 0;
    }
    pixels(full % 8, rest);
    cur[full] = static_cast<uint8_t>(wc << (8 - rest));
  }
  q.store();
  return jbig_core::stays_busy(q.refills, coded);
}

using LineDecoder = void (*)(JbigContext*, JbigPlaneState&);

// The busy decoders as plain functions, so that each can be built for more
// than one processor (JBIG_BUSY_CODER).
JBIG_BUSY_CODER bool decode_busy_three_lines(JbigContext* c, JbigPlaneState& ps) {
  return decode_busy<false>(c, ps);
}
JBIG_BUSY_CODER bool decode_busy_two_lines(JbigContext* c, JbigPlaneState& ps) {
  return decode_busy<true>(c, ps);
}

template <bool kTwoLine>
void decode_default_line(JbigContext* c, JbigPlaneState& ps) {
  const bool busy = ps.busy == 0 ? decode_default<kTwoLine>(c, ps)
                    : kTwoLine   ? decode_busy_two_lines(c, ps)
                                 : decode_busy_three_lines(c, ps);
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
