// The JBIG encoder: the BIH, stripes of QM-coded lines closed by SDNORM.
// Trailing 0x00 bytes of a stripe are held back and never written; every
// 0xFF data byte is followed by a stuffed 0x00.
#include <cstring>

#include "raster/codec/JbigContext.h"
#include "raster/codec/JbigCore.h"
#include "raster/codec/JbigQmTable.h"

namespace {

using jbig_core::line_bytes;
using jbig_core::line_data;

constexpr uint32_t kNoByte = 256;

void put32(JbigContext* c, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    c->sink(c, static_cast<uint8_t>(v >> shift), c->user);
}

// A byte on its way to the sink: 0x00 bytes are counted and written only
// when a non-zero byte follows.
inline void emit(JbigContext* c, JbigPlaneState& ps, uint32_t b) {
  if (b == 0) {
    ++ps.zeros;
    return;
  }
  for (; ps.zeros > 0; --ps.zeros) c->sink(c, 0, c->user);
  c->sink(c, static_cast<uint8_t>(b), c->user);
  if (b == 0xff) c->sink(c, 0, c->user);
}

// T.82 BYTEOUT with the held-back zeros.
void byte_out(JbigContext* c, JbigPlaneState& ps, uint32_t& creg) {
  const uint32_t t = creg >> 19;
  if (t > 0xff) {
    if (ps.buffer != kNoByte) emit(c, ps, (ps.buffer + 1) & 0xff);
    ps.zeros += ps.sc;
    ps.sc = 0;
    ps.buffer = t & 0xff;
  } else if (t == 0xff) {
    ++ps.sc;
  } else {
    if (ps.buffer != kNoByte) emit(c, ps, ps.buffer);
    for (; ps.sc > 0; --ps.sc) emit(c, ps, 0xff);
    ps.buffer = t;
  }
  creg &= 0x7ffff;
}

struct Shifted {
  uint32_t creg;
  int32_t ct;
};

// Shifts `n` bits out of the code register, a byte at every eighth. Takes
// and returns values so that the registers of the caller's loop stay in
// machine registers.
__attribute__((noinline)) Shifted shift_out(JbigContext* c, JbigPlaneState& ps, uint32_t creg,
                                            int32_t ct, int n) {
  while (n > 0) {
    const int k = n < ct ? n : ct;
    creg <<= k;
    ct -= k;
    n -= k;
    if (ct == 0) {
      byte_out(c, ps, creg);
      ct = 8;
    }
  }
  return {creg, ct};
}

// The QM encoder's registers held in locals while a line is coded.
struct QmEncoder {
  JbigContext* c;
  JbigPlaneState& ps;
  uint8_t* st;
  uint32_t a;
  uint32_t creg;
  int32_t ct;
  uint32_t renorms = 0;  // counted on the short path only
  uint32_t flushes = 0;  // calls that shifted out a code byte

  explicit QmEncoder(JbigContext* ctx, JbigPlaneState& p)
      : c(ctx), ps(p), st(p.st), a(p.a), creg(p.c), ct(p.ct) {}
  void store() {
    ps.a = a;
    ps.c = creg;
    ps.ct = ct;
  }

  // T.82 ENCODE without data-dependent branches on the common path: the
  // conditional exchange and the state update are mask arithmetic (a
  // dithered page makes every such branch a coin toss), and the
  // renormalisation is one shift by a table value.
  //
  // kBusy leaves out the early return of a more probable symbol that needs
  // no renormalisation: on pages where decisions renormalise often (fine
  // dithers) that branch mispredicts more than the straight path costs.
  template <bool kBusy>
  inline void encode(uint32_t cx, uint32_t pix) {
    const uint32_t s = st[cx];
    const jbig_qm::QmEntry& e = jbig_qm::kEntries[s];
    const uint32_t qe = e.qe_pair & 0xffff;
    const uint32_t lps = pix ^ (s >> 7);
    a -= qe;
    if constexpr (!kBusy) {
      if (lps == 0 && a >= 0x8000) [[likely]]
        return;
    }
    // The upper subinterval: a less probable symbol that does not fall
    // below Qe, or a more probable one that does. Either way A becomes the
    // larger (more probable) or the smaller (less probable) of A and Qe.
    // Dithers make the symbol a coin toss, so the choice is a conditional
    // move, not a branch.
    // Both outcomes are renormalised before the choice: A by its shift
    // (jbig_qm::norm_shift), Qe as the table holds it.
    const uint32_t upper = static_cast<uint32_t>(a < qe) ^ lps;
    uint32_t n = jbig_qm::norm_shift(a);
    uint32_t a_new = a << n;
    uint32_t c_new = creg;
    jbig_core::select3<jbig_core::When::kNonZero>(upper, c_new, creg + a, a_new, e.qe_pair >> 16, n,
                                                  e.shift);
    creg = c_new;
    a = a_new;
    // Renormalisation, and with it the state change, happens exactly when
    // A was below one half.
    st[cx] = static_cast<uint8_t>(jbig_core::select_nonzero(n, e.after[lps], s));
    if constexpr (!kBusy) renorms += static_cast<uint32_t>(n != 0);
    if (n < static_cast<uint32_t>(ct)) [[likely]] {
      creg <<= n;
      ct -= static_cast<int32_t>(n);
    } else {
      ++flushes;
      const Shifted r = shift_out(c, ps, creg, ct, static_cast<int>(n));
      creg = r.creg;
      ct = r.ct;
    }
  }

  // Qe times eight for context 0 when its more probable symbol is 0 (white
  // bytes may then be coded eight decisions at once), else 0.
  inline uint32_t white_step() const {
    const uint32_t s = st[0];
    return (s & 0x80) ? 0 : 8 * (jbig_qm::kEntries[s].qe_pair & 0xffff);
  }
};

// Codes the pixels of the current line with the default AT pixel. White
// bytes whose template pixels are all white are more probable symbols of
// context 0; runs of them lower A by eight Qe a byte for as long as A stays
// at or above one half, with no other work.
//
// Returns whether the next line goes to encode_busy (jbig_core::turns_busy).
template <bool kTwoLine>
bool encode_pixels(JbigContext* c, JbigPlaneState& ps) {
  const uint8_t* cur = line_data(c, c->cur_line);
  const uint8_t* p1 = line_data(c, ps.history[0]);
  const uint8_t* p2 = line_data(c, ps.history[1]);
  const uint32_t full = c->xd / 8;
  QmEncoder q(c, ps);
  // Bytes i-1, i, i+1 of the lines above in bits 23..0; the pixels of this
  // line before x, the last in bit 0.
  uint32_t w1 = 0, w2 = 0, wc = 0;
  jbig_core::load_windows<kTwoLine>(p1, p2, 0, w1, w2);
  auto pixel = [&](uint32_t b, int j) {
    const uint32_t pix = (b >> (7 - j)) & 1;
    q.template encode<false>(jbig_core::context<kTwoLine, true>(w1, w2, wc, j, 0), pix);
    wc = (wc << 1) | pix;
  };
  uint32_t coded = 0;
  uint32_t i = 0;
  while (i < full) {
    const uint32_t b = cur[i];
    if (b == 0 && jbig_core::white_template<kTwoLine>(w1, w2, wc)) {
      const uint32_t step = q.white_step();
      const uint32_t limit = 0x8000 + step;
      if (step != 0 && q.a >= limit) {
        // Byte i, then every following white byte with white bytes above
        // it and to its right.
        uint32_t a = q.a - step;
        uint32_t k = i + 1;
        while (k < full && a >= limit && cur[k] == 0 &&
               jbig_core::white_above<kTwoLine>(p1, p2, k)) {
          a -= step;
          ++k;
        }
        q.a = a;
        wc = 0;
        i = k;
        jbig_core::load_windows<kTwoLine>(p1, p2, i, w1, w2);
        continue;
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) pixel(b, j);
    coded += 8;
    jbig_core::next_windows<kTwoLine>(p1, p2, i, w1, w2);
    ++i;
  }
  const int rest = static_cast<int>(c->xd % 8);
  for (int j = 0; j < rest; ++j) pixel(cur[full], j);
  q.store();
  return jbig_core::turns_busy(q.renorms, coded);
}

// Codes the pixels of the current line of a page that renormalises often,
// its contexts formed 64 at a time (see jbig_core::group_contexts). White
// bytes with an all-white template are still coded eight decisions at once
// while A allows.
template <bool kTwoLine>
[[gnu::always_inline]] inline bool encode_busy(JbigContext* c, JbigPlaneState& ps) {
  const uint8_t* cur = line_data(c, c->cur_line);
  const uint8_t* p1 = line_data(c, ps.history[0]);
  const uint8_t* p2 = line_data(c, ps.history[1]);
  const uint32_t full = c->xd / 8;
  const uint32_t rest = c->xd % 8;
  QmEncoder q(c, ps);
  jbig_core::ContextGroup group;
  group.white = 0;
  uint32_t coded = 0;
  for (uint32_t i = 0; i < full; ++i) {
    const uint32_t b = i & 7;
    if (b == 0) jbig_core::group_contexts<kTwoLine, true>(p1, p2, cur, i / 8, group);
    if ((group.white >> (2 * b)) & 1) {
      const uint32_t step = q.white_step();
      if (step != 0 && q.a >= 0x8000 + step) {
        q.a -= step;
        continue;
      }
    }
#pragma GCC unroll 8
    for (int j = 0; j < 8; ++j) {
      const uint32_t v = group.cx[j][b];
      q.template encode<true>(v & 0x7fff, v >> 15);
    }
    coded += 8;
  }
  if (rest != 0) {
    if (full % 8 == 0) jbig_core::group_contexts<kTwoLine, true>(p1, p2, cur, full / 8, group);
    for (uint32_t j = 0; j < rest; ++j) {
      const uint32_t v = group.cx[j][full % 8];
      q.template encode<true>(v & 0x7fff, v >> 15);
    }
  }
  q.store();
  return jbig_core::stays_busy(q.flushes, coded);
}

// The busy coders as plain functions, so that each can be built for more
// than one processor (JBIG_BUSY_CODER).
JBIG_BUSY_CODER bool encode_busy_three_lines(JbigContext* c, JbigPlaneState& ps) {
  return encode_busy<false>(c, ps);
}
JBIG_BUSY_CODER bool encode_busy_two_lines(JbigContext* c, JbigPlaneState& ps) {
  return encode_busy<true>(c, ps);
}

// T.82 FLUSH (CLEARBITS, FINALWRITES), then SDNORM straight to the sink.
void close_stripe(JbigContext* c, JbigPlaneState& ps) {
  uint32_t t = (ps.c + ps.a - 1) & 0xffff0000u;
  ps.c = t < ps.c ? t + 0x8000 : t;
  ps.c <<= ps.ct;
  if (ps.c > 0x7ffffff) {
    if (ps.buffer != kNoByte) emit(c, ps, (ps.buffer + 1) & 0xff);
    ps.zeros += ps.sc;
  } else {
    if (ps.buffer != kNoByte) emit(c, ps, ps.buffer);
    for (; ps.sc > 0; --ps.sc) emit(c, ps, 0xff);
  }
  ps.sc = 0;
  emit(c, ps, (ps.c >> 19) & 0xff);
  emit(c, ps, (ps.c >> 11) & 0xff);
  ps.zeros = 0;
  c->sink(c, 0xff, c->user);
  c->sink(c, 0x02, c->user);
  c->state = kJbigEncoder | kJbigStripeEnded;
}

}  // namespace

uint32_t rstJbigWriteHeader(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigEncoder, kJbigInit)) return c->status;
  if (jbig_core::check_parameters(c) != 0) return c->status;
  c->sink(c, c->dl, c->user);
  c->sink(c, c->d, c->user);
  c->sink(c, c->p, c->user);
  c->sink(c, 0, c->user);
  put32(c, c->xd);
  put32(c, c->yd);
  put32(c, c->l0);
  c->sink(c, c->mx, c->user);
  c->sink(c, c->my, c->user);
  c->sink(c, c->order, c->user);
  c->sink(c, c->options, c->user);
  if (c->status == 0) c->state = kJbigEncoder | kJbigHeaderDone;
  return c->status;
}

uint32_t rstJbigStartEncoder(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigEncoder, kJbigInit | kJbigHeaderDone)) return c->status;
  jbig_core::start(c, kJbigEncoder);
  return c->status;
}

uint32_t rstJbigEncodeLine(JbigContext* c, const uint8_t* line) {
  if (!jbig_core::enter(c, kJbigEncoder, kJbigStripeEnded | kJbigReady | kJbigInStripe))
    return c->status;
  if (jbig_core::all_done(c)) return 0;
  if (c->y == 0) c->state = kJbigEncoder | kJbigReady;
  JbigPlaneState& ps = c->planes[c->plane];
  if (jbig_core::begin_line(c)) {
    if (ps.reset_next) std::memset(ps.st, 0, sizeof ps.st);
    c->state = kJbigEncoder | kJbigInStripe;
    ps.a = 0x10000;
    ps.c = 0;
    ps.ct = 11;
    ps.buffer = kNoByte;
    ps.sc = 0;
    ps.zeros = 0;
  }
  const uint32_t n = line_bytes(c);
  uint8_t* cur = line_data(c, c->cur_line);
  std::memcpy(cur, line, n);
  if (c->xd % 8 != 0) cur[n - 1] &= static_cast<uint8_t>(0xff00u >> (c->xd % 8));
  const bool two_line = (c->options & kJbigLrlTwo) != 0;
  bool typical = false;
  if (c->options & kJbigTpBOn) {
    const uint8_t lntp = std::memcmp(cur, line_data(c, ps.history[0]), n) != 0 ? 0x80 : 0;
    QmEncoder q(c, ps);
    q.encode<true>(two_line ? jbig_core::kTpContextTwoLine : jbig_core::kTpContextThreeLine,
                   (lntp ^ ps.lntp_prev) ? 0 : 1);
    q.store();
    ps.lntp_prev = lntp;
    typical = lntp == 0;
  }
  if (!typical) {
    using LineCoder = bool (*)(JbigContext*, JbigPlaneState&);
    static constexpr LineCoder kCoders[2][2] = {{encode_pixels<false>, encode_busy_three_lines},
                                                {encode_pixels<true>, encode_busy_two_lines}};
    ps.busy = kCoders[two_line][ps.busy != 0](c, ps) ? 1 : 0;
  }
  if (c->y % c->l0 == c->l0 - 1 || c->y + 1 == c->yd) close_stripe(c, ps);
  jbig_core::end_line(c, false);
  return c->status;
}

uint32_t rstJbigFinishEncoder(JbigContext* c) {
  if (!jbig_core::enter(c, kJbigEncoder, kJbigStripeEnded | kJbigReady | kJbigInStripe))
    return c->status;
  // A stripe left open would lack its coded end and SDNORM.
  if (!jbig_core::all_done(c)) return rstJbigSetStatus(c, kJbigBadState);
  c->state = kJbigEncoder | kJbigFinished;
  return c->status;
}
