// The JBIG core's shared part: initialisation, parameters, status, the
// parameter check, the stripe start and the line progression.
#include "raster/codec/JbigContext.h"

#include <cstring>

#include "raster/codec/JbigCore.h"

namespace {

// Stands in until a sink is set, so the callback pointer is never null.
void discard_byte(JbigContext*, uint8_t, void*) {}

// Stands in until a source is set: a read then fails with the I/O status instead of calling
// through null.
uint8_t no_source(JbigContext* context, void*) {
  rstJbigSetStatus(context, kJbigIoFailed);
  return 0;
}

// Shared by both directions, which differ in the mark placed in the state. The line buffers are
// not cleared here; prepare_lines does that once coding starts.
uint32_t init(JbigContext* c, uint32_t direction, int32_t profile, uint32_t check1, uint32_t check4,
              size_t size) {
  if (check1 != 1 || check4 != 4 || size != sizeof(JbigContext)) {
    return rstJbigSetStatus(c, kJbigBadCheck);
  }
  c->status = 0;
  c->profile = profile;
  c->variant = 0;
  c->pending_at.count = 0;
  c->dl = 0;
  c->d = 0;
  c->p = 1;
  c->xd = 1;
  c->yd = 1;
  c->l0 = 128;
  c->mx = 0;
  c->my = 0;
  c->order = profile == 3 ? kJbigILeave : 0;
  c->options = 0;
  c->plane = 0;
  c->stripe = 0;
  c->y = 0;
  for (uint32_t i = 0; i <= kJbigMaxPlanes; ++i) {
    JbigPlaneState& ps = c->planes[i];
    ps.reset_next = 1;
    ps.lntp_prev = 0x80;
    ps.busy = 0;
    ps.at_list.count = 0;
    ps.tx = 0;
    ps.ty = 0;
    // Plane i owns slots 2i and 2i + 1. With i running to 35 they fill slots 0 to 71, and slot 72,
    // the last, becomes the spare.
    ps.history[0] = static_cast<uint16_t>(2 * i);
    ps.history[1] = static_cast<uint16_t>(2 * i + 1);
  }
  c->spare_line = static_cast<uint16_t>(kJbigLineSlots - 1);
  c->cur_line = c->spare_line;
  c->state = direction | kJbigInit;
  c->pushback_count = 0;
  c->sink = discard_byte;
  c->source = no_source;
  c->user = nullptr;
  return 0;
}

// Setters run only in Init of either direction.
bool setter_allowed(JbigContext* c) {
  if (c->status != 0) return false;
  return jbig_core::require_state(c, kJbigEncoder | kJbigDecoder, kJbigInit);
}

}  // namespace

uint32_t rstJbigInitEncoder(JbigContext* c, int32_t profile, uint32_t check1, uint32_t check4,
                            size_t size) {
  return init(c, kJbigEncoder, profile, check1, check4, size);
}

uint32_t rstJbigInitDecoder(JbigContext* c, int32_t profile, uint32_t check1, uint32_t check4,
                            size_t size) {
  return init(c, kJbigDecoder, profile, check1, check4, size);
}

uint32_t rstJbigSetSize(JbigContext* c, uint32_t xd, uint32_t yd) {
  if (setter_allowed(c)) {
    c->xd = xd;
    c->yd = yd;
  }
  return c->status;
}

uint32_t rstJbigSetStripeLines(JbigContext* c, uint32_t l0) {
  if (setter_allowed(c)) c->l0 = l0;
  return c->status;
}

uint32_t rstJbigSetPlanes(JbigContext* c, uint32_t p) {
  // Kept as given up to the byte range; the parameter check judges it.
  if (setter_allowed(c)) c->p = static_cast<uint8_t>(p > 255 ? 255 : p);
  return c->status;
}

uint32_t rstJbigSetMaxATShift(JbigContext* c, uint32_t mx) {
  // Clamps rather than truncates: 256 cut to a byte would become 0 and pass the parameter check,
  // while 255 is above 127 and gets refused.
  if (setter_allowed(c)) c->mx = static_cast<uint8_t>(mx > 255 ? 255 : mx);
  return c->status;
}

uint32_t rstJbigSetOrder(JbigContext* c, uint8_t order) {
  if (setter_allowed(c)) c->order = order;
  return c->status;
}

uint32_t rstJbigSetOptions(JbigContext* c, uint8_t options) {
  if (setter_allowed(c)) c->options = options;
  return c->status;
}

uint32_t rstJbigSetByteSink(JbigContext* c, JbigByteSink sink, void* user) {
  if (c->status == 0 && jbig_core::require_state(c, kJbigEncoder, kJbigInit)) {
    // Null brings back the discarding default.
    c->sink = sink != nullptr ? sink : discard_byte;
    c->user = user;
  }
  return c->status;
}

uint32_t rstJbigSetByteSource(JbigContext* c, JbigByteSource source, void* user) {
  if (c->status == 0 && jbig_core::require_state(c, kJbigDecoder, kJbigInit)) {
    c->source = source != nullptr ? source : no_source;
    c->user = user;
  }
  return c->status;
}

// The first error wins: later codes are dropped, so the status keeps naming the original cause.
uint32_t rstJbigSetStatus(JbigContext* c, uint32_t code) {
  if (c->status == 0) c->status = code;
  return c->status;
}

uint32_t rstJbigGetStatus(const JbigContext* c) { return c->status; }
// Like the getters below, gives 0 once an error is set, so a 0 has to be read together with the
// status.
uint32_t rstJbigGetWidth(const JbigContext* c) { return c->status ? 0 : c->xd; }
uint32_t rstJbigGetHeight(const JbigContext* c) { return c->status ? 0 : c->yd; }
uint32_t rstJbigGetStripeLines(const JbigContext* c) { return c->status ? 0 : c->l0; }
uint32_t rstJbigGetPlanes(const JbigContext* c) { return c->status ? 0 : c->p; }
uint32_t rstJbigGetOrder(const JbigContext* c) { return c->status ? 0 : c->order; }
uint32_t rstJbigGetPlane(const JbigContext* c) { return c->status ? 0 : c->plane; }
uint32_t rstJbigGetLine(const JbigContext* c) { return c->status ? 0 : c->y; }

uint32_t rstJbigGetStripeLine(const JbigContext* c) {
  if (c->status != 0 || c->l0 == 0) return 0;
  return c->y >= c->yd ? c->l0 : c->y % c->l0;
}

int rstJbigSystemStatus(uint32_t code) {
  switch (code) {
    case 0:
      return 1;
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
      return -3;
    case 4:
    case 5:
      return -11;
    default:
      return code >= 10 && code <= 19 ? -2 : 0;
  }
}

namespace jbig_core {

// Reports the first failing field in the order tested. Profile 3 may have 1 to 35 planes, any
// other profile exactly one. Passing also guarantees a non-zero stripe length, by which the line
// code divides.
uint32_t check_parameters(JbigContext* c) {
  uint32_t code = 0;
  if (c->dl != 0) {
    code = kJbigBadDL;
  } else if (c->d != 0) {
    code = kJbigBadD;
  } else if (c->profile == 3 ? (c->p < 1 || c->p > kJbigMaxPlanes) : c->p != 1) {
    code = kJbigBadPlanes;
  } else if (c->xd < 1 || c->xd > kJbigMaxWidth) {
    code = kJbigBadWidth;
  } else if (c->yd == 0) {
    code = kJbigBadHeight;
  } else if (c->l0 == 0) {
    code = kJbigBadStripeLines;
  } else if (c->mx > 127) {
    code = kJbigBadMX;
  } else if (c->my != 0) {
    code = kJbigBadMY;
  }
  return code != 0 ? rstJbigSetStatus(c, code) : 0;
}

// Clears whole slots, margins included, because templates read beyond both ends of a line and must
// find white there.
void prepare_lines(JbigContext* c) {
  for (uint32_t i = 0; i < c->p; ++i) {
    std::memset(c->lines[c->planes[i].history[0]], 0, kJbigLineStride);
    std::memset(c->lines[c->planes[i].history[1]], 0, kJbigLineStride);
  }
  std::memset(c->lines[c->spare_line], 0, kJbigLineStride);
  c->cur_line = c->spare_line;
}

bool start(JbigContext* c, uint32_t direction) {
  // Parameters are checked just when starting straight from Init; from a later phase the check is
  // skipped.
  if (c->state & kJbigInit) {
    if (check_parameters(c) != 0) return false;
    c->state = direction | kJbigHeaderDone;
  }
  prepare_lines(c);
  c->state = direction | kJbigReady;
  return true;
}

// Prepares the current plane's state for line y and tells the caller whether that line opens a
// stripe.
bool begin_line(JbigContext* c) {
  JbigPlaneState& ps = c->planes[c->plane];
  const bool stripe_start = c->y % c->l0 == 0;
  if (stripe_start) {
    // Without a reset the last two lines of the plane's previous stripe stay in place as context
    // for this one.
    if (ps.reset_next) {
      const uint32_t n = line_bytes(c);
      std::memset(line_data(c, ps.history[0]), 0, n);
      std::memset(line_data(c, ps.history[1]), 0, n);
      ps.lntp_prev = 0x80;
      ps.tx = 0;
      ps.ty = 0;
    }
    // The plane takes over the collected moves, and emptying the pending list keeps the next
    // stripe from applying them again.
    ps.at_list = c->pending_at;
    c->pending_at.count = 0;
  }
  const uint32_t yat = c->y % c->l0;
  // Entries lie in decreasing yat, so the next one due is at the end and is popped from there. If
  // several share a line, all are popped and the last one popped stands.
  while (ps.at_list.count > 0 && ps.at_list.entries[ps.at_list.count - 1].yat == yat) {
    const JbigAtMove& m = ps.at_list.entries[--ps.at_list.count];
    ps.tx = m.tx;
    ps.ty = m.ty;
  }
  const uint8_t base = (c->options & kJbigLrlTwo) ? 0 : 3;
  const int tx = ps.tx;
  // Variants 0 to 2 go with LRLTWO and 3 to 5 without it. Within each group tx up to 0, 1 to 24,
  // and 25 or more choose the member: tx 30 without LRLTWO gives 5.
  c->variant = static_cast<uint8_t>(base + (tx <= 0 ? 0 : tx < 25 ? 1 : 2));
  c->cur_line = c->spare_line;
  return stripe_start;
}

// Rotates slot numbers instead of copying pixels: the line just coded becomes y-1, the old y-1
// becomes y-2, and the old y-2 slot is free for the next line. Then moves on to the next line,
// stripe or plane.
void end_line(JbigContext* c, bool sdrst) {
  JbigPlaneState& ps = c->planes[c->plane];
  c->spare_line = ps.history[1];
  ps.history[1] = ps.history[0];
  ps.history[0] = c->cur_line;
  c->cur_line = c->spare_line;
  ++c->y;
  if (c->y % c->l0 != 0 && c->y < c->yd) return;
  ps.reset_next = sdrst ? 1 : 0;
  // With SMID every plane codes the same stripe before the next stripe begins; otherwise one plane
  // runs through all its stripes first.
  if (c->order & kJbigSMID) {
    if (++c->plane >= c->p) {
      c->plane = 0;
      ++c->stripe;
    }
  } else if (c->y < c->yd) {
    ++c->stripe;
  } else {
    ++c->plane;
    c->stripe = 0;
  }
  // Multiplied in 64 bits, since a large stripe length could wrap and look like a valid line. With
  // SMID, 2 planes, 200 lines and stripes of 128, y restarts at 0, 0, 128, 128; stripe 2 would
  // start at 256, which ends the image.
  const uint64_t y = uint64_t{c->l0} * c->stripe;
  if (y < c->yd && c->plane < c->p) {
    c->y = static_cast<uint32_t>(y);
    return;
  }
  c->y = c->yd;
  // Stripe count rounded up without adding to yd, which could overflow: 200 lines in stripes of
  // 128 give 199 / 128 + 1 = 2.
  c->stripe = (c->yd - 1) / c->l0 + 1;
  c->plane = c->p;
}

}  // namespace jbig_core
