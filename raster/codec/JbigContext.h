// A self-contained single-layer JBIG (ITU-T T.82) coder for the T.85 and T.43
// fax profiles: one resolution layer, sequential stripes, the lowest-layer
// templates with one adaptive-template pixel, typical prediction and the QM
// arithmetic coder. It works on one context record, takes and gives packed
// 1-bit lines (most significant bit first, 1 = black) and moves bytes through
// one caller-supplied byte callback. Every operation returns the sticky
// status word (0 = all well); once it is non-zero every call returns it at
// once and does nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

struct JbigContext;

// Encoder byte sink and decoder byte source. A failing callback reports with
// rstJbigSetStatus(context, kJbigIoFailed); a failing source returns 0.
using JbigByteSink = void (*)(JbigContext* context, uint8_t byte, void* user);
using JbigByteSource = uint8_t (*)(JbigContext* context, void* user);

// Status codes of the core.
enum : uint32_t {
  kJbigOk = 0,
  kJbigBadCheck = 1,
  kJbigBadState = 3,
  kJbigIoFailed = 4,
  kJbigAborted = 5,
  kJbigNoMarker = 7,
  kJbigTooManyAtMoves = 8,
  kJbigBadNewLen = 9,
  kJbigBadDL = 10,
  kJbigBadD = 11,
  kJbigBadPlanes = 12,
  kJbigBadWidth = 13,
  kJbigBadHeight = 14,
  kJbigBadStripeLines = 15,
  kJbigBadMX = 16,
  kJbigBadMY = 17,
  kJbigBadTx = 18,
  kJbigBadTy = 19,
};

// BIH order and options bits (T.82).
enum : uint8_t {
  kJbigHiToLo = 0x08,
  kJbigSeq = 0x04,
  kJbigILeave = 0x02,
  kJbigSMID = 0x01,
  kJbigLrlTwo = 0x40,
  kJbigVLength = 0x20,
  kJbigTpDOn = 0x10,
  kJbigTpBOn = 0x08,
  kJbigDpOn = 0x04,
  kJbigDpPriv = 0x02,
  kJbigDpLast = 0x01,
};

// Life states: a direction mark and one phase bit.
enum : uint32_t {
  kJbigEncoder = 0x8000,
  kJbigDecoder = 0x4000,
  kJbigInit = 0x01,
  kJbigHeaderDone = 0x02,
  kJbigStripeEnded = 0x04,
  kJbigReady = 0x08,
  kJbigInStripe = 0x10,
  kJbigFinished = 0x20,
};

inline constexpr uint32_t kJbigMaxWidth = 32768;
inline constexpr uint32_t kJbigMaxPlanes = 35;
inline constexpr uint32_t kJbigMaxAtMoves = 64;
inline constexpr uint32_t kJbigHeaderBytes = 20;
inline constexpr size_t kJbigLineBytes = kJbigMaxWidth / 8;
// Zero bytes left of every line: an AT pixel up to 127 pixels back reads at
// most 16 bytes before the line, never memory before the buffer.
inline constexpr size_t kJbigLeftMargin = 16;
static_assert(kJbigLeftMargin * 8 >= 127, "the AT pixel may lie 127 pixels left of x = 0");
// Zero bytes right of every line: the windows over the lines above read two
// bytes past the last one.
inline constexpr size_t kJbigRightMargin = 8;
inline constexpr size_t kJbigLineStride = kJbigLeftMargin + kJbigLineBytes + kJbigRightMargin;
inline constexpr size_t kJbigLineSlots = 2 * (kJbigMaxPlanes + 1) + 1;

struct JbigAtMove {
  uint32_t yat;  // line within the stripe
  int8_t tx;
  uint8_t ty;
};

struct JbigAtList {
  uint8_t count;
  JbigAtMove entries[kJbigMaxAtMoves];  // decreasing yat; the next to apply is last
};

struct JbigPlaneState {
  uint8_t reset_next;  // next stripe starts from reset statistics and blank history
  uint8_t lntp_prev;   // LNTP of the previous line in bit 7
  uint8_t busy;        // the last line renormalised often
  JbigAtList at_list;
  int8_t tx;
  uint8_t ty;
  uint16_t history[2];  // line slots of line y-1 and y-2
  uint32_t a;
  uint32_t c;
  int32_t ct;
  uint32_t zeros;    // encoder: 0x00 bytes held back
  uint32_t sc;       // encoder: 0xFF bytes stacked for a possible carry
  uint32_t buffer;   // encoder: byte waiting for output, 256 = none
  uint8_t st[1024];  // bit 7 MPS, bits 0-6 probability state
};

struct JbigContext {
  uint32_t status;
  int32_t profile;
  uint8_t variant;
  JbigAtList pending_at;
  uint8_t dl;
  uint8_t d;
  uint8_t p;
  uint32_t xd;
  uint32_t yd;
  uint32_t l0;
  uint8_t mx;
  uint8_t my;
  uint8_t order;
  uint8_t options;
  uint16_t cur_line;  // line slot being coded
  uint16_t spare_line;
  uint32_t plane;
  uint32_t stripe;
  uint32_t y;
  JbigPlaneState planes[kJbigMaxPlanes + 1];
  uint32_t state;
  uint8_t pushback[8];
  uint32_t pushback_count;
  JbigByteSink sink;
  JbigByteSource source;
  void* user;
  alignas(16) uint8_t lines[kJbigLineSlots][kJbigLineStride];
};

// Initialisation: the check values are 1, 4 and sizeof(JbigContext).
uint32_t rstJbigInitEncoder(JbigContext* context, int32_t profile, uint32_t check1, uint32_t check4,
                            size_t context_size);
uint32_t rstJbigInitDecoder(JbigContext* context, int32_t profile, uint32_t check1, uint32_t check4,
                            size_t context_size);

// Parameter setters, allowed in Init only (else status 3); not validated here.
uint32_t rstJbigSetSize(JbigContext* context, uint32_t xd, uint32_t yd);
uint32_t rstJbigSetStripeLines(JbigContext* context, uint32_t l0);
uint32_t rstJbigSetPlanes(JbigContext* context, uint32_t p);
uint32_t rstJbigSetMaxATShift(JbigContext* context, uint32_t mx);
uint32_t rstJbigSetOrder(JbigContext* context, uint8_t order);
uint32_t rstJbigSetOptions(JbigContext* context, uint8_t options);
uint32_t rstJbigSetByteSink(JbigContext* context, JbigByteSink sink, void* user);
uint32_t rstJbigSetByteSource(JbigContext* context, JbigByteSource source, void* user);

uint32_t rstJbigSetStatus(JbigContext* context, uint32_t code);
uint32_t rstJbigGetStatus(const JbigContext* context);
uint32_t rstJbigGetWidth(const JbigContext* context);
uint32_t rstJbigGetHeight(const JbigContext* context);
uint32_t rstJbigGetStripeLines(const JbigContext* context);
uint32_t rstJbigGetPlanes(const JbigContext* context);
uint32_t rstJbigGetOrder(const JbigContext* context);
uint32_t rstJbigGetPlane(const JbigContext* context);
uint32_t rstJbigGetLine(const JbigContext* context);
uint32_t rstJbigGetStripeLine(const JbigContext* context);

// The system's status for a core status: 1 success, -3 bad stream or calling
// order, -11 I/O or abort, -2 bad parameters, 0 for unknown codes.
int rstJbigSystemStatus(uint32_t code);

// Encoder.
uint32_t rstJbigWriteHeader(JbigContext* context);
uint32_t rstJbigStartEncoder(JbigContext* context);
uint32_t rstJbigEncodeLine(JbigContext* context, const uint8_t* line);
uint32_t rstJbigFinishEncoder(JbigContext* context);

// Decoder.
uint32_t rstJbigReadHeader(JbigContext* context);
uint32_t rstJbigStartDecoder(JbigContext* context);
uint32_t rstJbigDecodeLine(JbigContext* context, uint8_t* line);
uint32_t rstJbigFinishDecoder(JbigContext* context);
