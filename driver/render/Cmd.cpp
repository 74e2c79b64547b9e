#include "driver/render/Cmd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "driver/common/RmPdev.h"
#include "driver/render/CmdPattern.h"
#include "driver/render/CmdUserPattern.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
constexpr int kMaxTileRowBytes = 4;  // grey 2, hatch 3, user tiles 4

// The clipped span of one band row: plane bytes first .. first + n - 1, the
// changeable bits of each given by the first and last masks.
struct Span {
  LONG x;  // clipped left page pixel
  LONG width;
  LONG row;  // plane row
  LONG firstByte;
  LONG n;
  BYTE firstMask;
  BYTE lastMask;
  BYTE mask(LONG i) const {
    BYTE m = 0xFF;
    if (i == 0) m &= firstMask;
    if (i == n - 1) m &= lastMask;
    return m;
  }
};

// The drawing state as the drawings read it (0 kind read as 1, 0
// operation as copy).
CmdDrawState DrawState(const PageOutputParams& b) {
  CmdDrawState st{};
  st.fillKind = b.fillKind == 0 ? 1 : b.fillKind;
  st.rasterOp = b.rasterOp == 0 ? kCmdOpCopy : b.rasterOp;
  st.fillGrey = b.fillGrey;
  st.hatchBackGrey = b.hatchBackGrey;
  st.hatchStyle = b.hatchStyle;
  return st;
}

// Clips (x, y, width) to the band and to the planes. False when nothing of it
// lies in the band.
bool ClipSpan(const PageOutputParams& b, LONG x, LONG y, LONG width, Span* span) {
  if (width <= 0 || b.blackPlane == nullptr || b.rowBytes == 0) return false;
  const LONGLONG row = LONGLONG{y};
  const LONGLONG pageRow = row + b.bandTop;
  if (pageRow < b.bandTop || pageRow > b.bandBottom) return false;
  if (row > static_cast<LONGLONG>(b.bandHeight) || row < 0) return false;
  const LONGLONG rowPixels = LONGLONG{b.rowBytes} * 8;
  const LONGLONG right =
      std::min<LONGLONG>(LONGLONG{b.bandRight}, LONGLONG{b.bandLeft} + rowPixels);
  LONGLONG left = x;
  LONGLONG end = LONGLONG{x} + width;
  if (end < b.bandLeft || left > b.bandRight) return false;
  left = std::max<LONGLONG>(left, b.bandLeft);
  end = std::min<LONGLONG>(end, right);
  if (end <= left) return false;
  // Both are positive here: unsigned arithmetic keeps the divisions plain
  // shifts.
  const auto x0 = static_cast<ULONGLONG>(left - b.bandLeft);
  const auto w = static_cast<ULONGLONG>(end - left);
  const int s = static_cast<int>(x0 % 8);
  const int c = static_cast<int>((x0 + w) % 8);
  const int p = c != 0 ? 8 - c : 0;
  span->x = static_cast<LONG>(left);
  span->width = static_cast<LONG>(w);
  span->row = static_cast<LONG>(row);
  span->firstByte = static_cast<LONG>(x0 / 8);
  span->n = static_cast<LONG>((s + p + w) / 8);
  span->firstMask = static_cast<BYTE>(0xFF >> s);
  span->lastMask = static_cast<BYTE>(0xFF << p);
  return true;
}

// The target plane and its companion (null in one-plane mode).
struct Planes {
  BYTE* target;
  BYTE* companion;
  bool red;
};

Planes ChoosePlanes(const RmJobData* job, bool red) {
  const PageOutputParams& b = job->page;
  if (b.planeMode == 0 || b.redPlane == nullptr) return {b.blackPlane, nullptr, false};
  return red ? Planes{b.redPlane, b.blackPlane, true} : Planes{b.blackPlane, b.redPlane, false};
}

// The halftone rule: the grey stays when the target plane halftones this
// kind of drawing, else it becomes solid (white stays white unless white
// is drawn solid).
int HalftoneGrey(const PageOutputParams& b, bool red, bool bitmap, int g) {
  g = std::clamp(g, 0, 256);
  const bool keep =
      red ? (b.redHalftone == 1 || b.redHalftone == (bitmap ? 3 : 2)) : b.blackHalftone == 1;
  if (keep) return g;
  return g >= 255 && b.whiteIsSolid != 1 ? 255 : 0;
}

// The saved copy of the target and companion for an XOR over a captured
// area, or nulls outside it.
struct Saved {
  const BYTE* target;
  const BYTE* companion;
};

Saved SavedBytes(const RmJobData* job, const Span& span, LONG i) {
  const RmJobCapture& c = job->capture;
  if (c.captureState != 3 || c.capturePlane1 == nullptr || c.rowBytes <= 0) return {};
  const PageOutputParams& b = job->page;
  const LONGLONG pageRow = LONGLONG{span.row} + b.bandTop;
  const LONGLONG byteX = LONGLONG{span.firstByte} * 8 + b.bandLeft + LONGLONG{i} * 8;
  const LONGLONG r = pageRow - static_cast<LONGLONG>(c.top);
  const LONGLONG k = (byteX - static_cast<LONGLONG>(c.left)) / 8;
  if (r < 0 || r >= c.rows || k < 0 || k >= c.rowBytes) return {};
  const LONGLONG at = r * c.rowBytes + k;
  return {c.capturePlane1 + at, c.capturePlane2 != nullptr ? c.capturePlane2 + at : nullptr};
}

// One byte of a fill: B target, R companion (or null), P pattern, m the bits
// that may change.
void FillByte(int op, BYTE* B, BYTE* R, BYTE P, BYTE m, Saved saved) {
  switch (op) {
    case kCmdOpOr:
      *B |= P & m;
      break;
    case kCmdOpAnd:
      *B &= static_cast<BYTE>(P | ~m);
      if (R != nullptr) *R &= static_cast<BYTE>(P | ~m);
      break;
    case kCmdOpXor:
      if (R == nullptr) {
        const BYTE base = saved.target != nullptr ? *saved.target : *B;
        *B = static_cast<BYTE>((*B & ~m) | ((base ^ P) & m));
      } else {
        const bool fromSaved = saved.target != nullptr && saved.companion != nullptr;
        const BYTE b0 = fromSaved ? *saved.target : *B;
        const BYTE r0 = fromSaved ? *saved.companion : *R;
        const BYTE v = static_cast<BYTE>((b0 | r0) ^ P);
        *B = static_cast<BYTE>((*B & ~m) | (v & ~r0 & m));
        *R = static_cast<BYTE>((*R & ~m) | (v & r0 & m));
      }
      break;
    default:  // copy
      *B = static_cast<BYTE>((*B & ~m) | (P & m));
      if (R != nullptr) *R &= static_cast<BYTE>(~m);
      break;
  }
}

// Whole bytes of a one-plane operation: B := B op P.
template <int Op>
BYTE Apply(BYTE b, BYTE p) {
  if constexpr (Op == kCmdOpOr) return static_cast<BYTE>(b | p);
  if constexpr (Op == kCmdOpAnd) return static_cast<BYTE>(b & p);
  if constexpr (Op == kCmdOpXor) return static_cast<BYTE>(b ^ p);
  return p;
}
template <int Op>
std::uint64_t Apply(std::uint64_t b, std::uint64_t p) {
  if constexpr (Op == kCmdOpOr) return b | p;
  if constexpr (Op == kCmdOpAnd) return b & p;
  if constexpr (Op == kCmdOpXor) return b ^ p;
  return p;
}

// Bytes from .. to - 1 of one plane row, all of whose bits change, with the
// repeating pattern row P of L bytes (byte i uses P[i mod L]). A pattern
// whose length divides 8 is written eight bytes at a time.
template <int Op>
void FillWholeBytes(BYTE* B, LONG from, LONG to, const BYTE* P, int L) {
  LONG i = from;
  int j = static_cast<int>(from % L);
  if (8 % L == 0) {
    BYTE eight[8];
    for (int k = 0; k < 8; ++k) eight[k] = P[(j + k) % L];
    std::uint64_t w = 0;
    std::memcpy(&w, eight, 8);
    for (; i + 8 <= to; i += 8) {
      std::uint64_t b = 0;
      std::memcpy(&b, B + i, 8);
      b = Apply<Op>(b, w);
      std::memcpy(B + i, &b, 8);
    }
  }
  for (; i < to; ++i) {
    B[i] = Apply<Op>(B[i], P[j]);
    if (++j == L) j = 0;
  }
}

void WritePattern(RmJobData* job, const Span& span, const Planes& planes, int op, const BYTE* P,
                  int L) {
  const PageOutputParams& b = job->page;
  const size_t rowStart = size_t{b.rowBytes} * static_cast<size_t>(span.row) + span.firstByte;
  BYTE* B = planes.target + rowStart;
  BYTE* R = planes.companion != nullptr ? planes.companion + rowStart : nullptr;
  const bool saved = op == kCmdOpXor && job->capture.captureState == 3;
  if (R == nullptr && !saved && span.n > 2) {
    // One plane: the two edge bytes under their masks, the bytes between
    // whole.
    FillByte(op, B, nullptr, P[0], span.mask(0), Saved{});
    const LONG last = span.n - 1;
    FillByte(op, B + last, nullptr, P[last % L], span.mask(last), Saved{});
    switch (op) {
      case kCmdOpOr:
        FillWholeBytes<kCmdOpOr>(B, 1, last, P, L);
        break;
      case kCmdOpAnd:
        FillWholeBytes<kCmdOpAnd>(B, 1, last, P, L);
        break;
      case kCmdOpXor:
        FillWholeBytes<kCmdOpXor>(B, 1, last, P, L);
        break;
      default:
        FillWholeBytes<kCmdOpCopy>(B, 1, last, P, L);
        break;
    }
    return;
  }
  for (LONG i = 0; i < span.n; ++i) {
    const Saved s = saved ? SavedBytes(job, span, i) : Saved{};
    FillByte(op, B + i, R != nullptr ? R + i : nullptr, P[i % L], span.mask(i), s);
  }
}

// A bitmap brush row made byte-periodic: the w-bit row repeated until it
// fills whole bytes (at most kCmdMaxPatternRowBytes). Answers L, 0 when
// there is no brush.
int BitmapBrushRow(const RmJobData* job, LONG x, LONG pageRow, int kind, BYTE* out) {
  const LONG w = job->bitmapBrushWidth;
  const LONG h = job->bitmapBrushHeight;
  if (job->bitmapBrush == nullptr || w <= 0 || h <= 0) return 0;
  const LONG rowBytes = (w + 7) / 8;
  LONG r = pageRow % h;
  if (r < 0) r += h;
  const BYTE* row = job->bitmapBrush + static_cast<size_t>(r) * rowBytes;
  LONG repeat = 1;
  while ((repeat * w) % 8 != 0) ++repeat;
  LONG L = std::min<LONG>(repeat * w / 8, kCmdMaxPatternRowBytes);
  if (L <= 0) L = 1;
  BYTE tile[kCmdMaxPatternRowBytes];
  std::memset(tile, 0, static_cast<size_t>(L));
  for (LONG bit = 0; bit < L * 8; ++bit) {
    const LONG src = bit % w;
    if (row[src / 8] & (0x80 >> (src % 8))) tile[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
  }
  return CmdPatternRow(tile, static_cast<int>(L), 1, kind, x, 0, out);
}

// The source row read at a bit offset: byte i of the result holds source
// bits d + 8i .. d + 8i + 7, bytes outside the row reading 0. Bits past the
// row's width within its last byte are read as they are; the span's masks
// keep them out of the planes.
class ShiftedSource {
 public:
  ShiftedSource(const BYTE* source, LONGLONG bytes, LONGLONG d)
      : source_(source),
        bytes_(bytes),
        k0_(d >> 3),  // floor(d / 8): the shift of a negative value is arithmetic
        shift_(static_cast<int>(d & 7)) {}
  BYTE operator()(LONG i) const {
    const LONGLONG k = k0_ + i;
    const unsigned hi = at(k);
    if (shift_ == 0) return static_cast<BYTE>(hi);
    return static_cast<BYTE>((hi << shift_) | (at(k + 1) >> (8 - shift_)));
  }
  // Byte i where both source bytes it takes lie inside the row.
  BYTE inside(LONG i) const {
    const BYTE* p = source_ + (k0_ + i);
    if (shift_ == 0) return p[0];
    return static_cast<BYTE>((unsigned{p[0]} << shift_) | (unsigned{p[1]} >> (8 - shift_)));
  }

 private:
  unsigned at(LONGLONG k) const { return k >= 0 && k < bytes_ ? source_[k] : 0u; }
  const BYTE* source_;
  LONGLONG bytes_;
  LONGLONG k0_;
  int shift_;
};

template <int Op>
void BitsByte(BYTE* B, BYTE s, BYTE m) {
  s &= m;
  if constexpr (Op == kCmdOpOr) *B |= s;
  if constexpr (Op == kCmdOpAnd) *B &= static_cast<BYTE>(s | ~m);
  if constexpr (Op == kCmdOpXor) *B ^= s;
  if constexpr (Op == kCmdOpCopy) *B = static_cast<BYTE>((*B & ~m) | s);
}

// A one-plane bitmap operation over the span's bytes: the two edge bytes
// under their masks; between them every bit changes and the source bytes
// read lie inside the row.
template <int Op>
void WriteBitsOnePlane(BYTE* B, const Span& target, const ShiftedSource& source) {
  // Local copies: the plane bytes written cannot alias them, so they stay in
  // registers across the writes.
  const Span span = target;
  const ShiftedSource S = source;
  const LONG last = span.n - 1;
  BitsByte<Op>(B, S(0), span.mask(0));
  if (last == 0) return;
  for (LONG i = 1; i < last; ++i) BitsByte<Op>(B + i, S.inside(i), 0xFF);
  BitsByte<Op>(B + last, S(last), span.mask(last));
}

void BitmapByte(int op, int mode, const PageOutputParams& b, int captureState, BYTE* B, BYTE* R,
                BYTE S, BYTE m) {
  S &= m;
  const bool direct = mode >= 1;
  switch (op) {
    case kCmdOpOr:
      *B |= S;
      if (R != nullptr && direct && (b.bitmapFlags & 1)) *R &= static_cast<BYTE>(~S);
      break;
    case kCmdOpAnd:
      *B &= static_cast<BYTE>(S | ~m);
      if (R != nullptr) *R &= static_cast<BYTE>(S | ~m);
      break;
    case kCmdOpXor:
      if (R == nullptr) {
        *B ^= S;
      } else if (!direct || captureState == 4) {
        const BYTE v = static_cast<BYTE>((*B | *R) ^ S);
        const BYTE r0 = *R;
        *B = static_cast<BYTE>((*B & ~m) | (v & ~r0 & m));
        *R = static_cast<BYTE>((r0 & ~m) | (v & r0 & m));
      } else {
        *B ^= S;
        if (!(b.bitmapFlags & 1)) *R ^= static_cast<BYTE>(~S & m);
      }
      break;
    default:  // copy
      *B = static_cast<BYTE>((*B & ~m) | S);
      if (R != nullptr && !direct) *R &= static_cast<BYTE>(~m);
      break;
  }
}

// Steps 2 to 6 of a bitmap row: masks the whole source row in place and
// writes the part of it that lies in `span`.
// Writes a source row, prepared for the planes, into the span with the
// drawing's operation.
void WriteBitsRow(RmJobData* job, const CmdDrawState& st, const Planes& planes, const Span& span,
                  const ShiftedSource& S, int mode) {
  const PageOutputParams& b = job->page;
  const size_t rowStart = size_t{b.rowBytes} * static_cast<size_t>(span.row) + span.firstByte;
  BYTE* B = planes.target + rowStart;
  BYTE* R = planes.companion != nullptr ? planes.companion + rowStart : nullptr;
  if (R == nullptr) {
    switch (st.rasterOp) {
      case kCmdOpOr:
        WriteBitsOnePlane<kCmdOpOr>(B, span, S);
        break;
      case kCmdOpAnd:
        WriteBitsOnePlane<kCmdOpAnd>(B, span, S);
        break;
      case kCmdOpXor:
        WriteBitsOnePlane<kCmdOpXor>(B, span, S);
        break;
      default:
        WriteBitsOnePlane<kCmdOpCopy>(B, span, S);
        break;
    }
  } else {
    for (LONG i = 0; i < span.n; ++i) {
      BitmapByte(st.rasterOp, mode, b, job->capture.captureState, B + i, R + i, S(i), span.mask(i));
    }
  }
}

// Bitmap rows r0 to r1 - 1 drawn at band rows y + r.
struct RowRange {
  LONGLONG r0, r1, y;
  size_t rowBytes;  // of the plane
};

// Writes bitmap rows as they stand into one plane with one operation.
template <int Op>
void WriteRowsOnePlane(BYTE* plane, const Span& span, const BYTE* bits, size_t stride, LONG bytes,
                       LONGLONG shift, const RowRange& rows) {
  BYTE* B = plane + rows.rowBytes * static_cast<size_t>(rows.y + rows.r0) + span.firstByte;
  const BYTE* row = bits + stride * static_cast<size_t>(rows.r0);
  for (LONGLONG r = rows.r0; r < rows.r1; ++r, B += rows.rowBytes, row += stride)
    WriteBitsOnePlane<Op>(B, span, ShiftedSource(row, bytes, shift));
}

// Whether a row of a bitmap drawing goes to the red plane.
bool BitsToRed(const RmJobData* job, int mode) {
  const PageOutputParams& b = job->page;
  if (b.planeMode == 0 || b.redPlane == nullptr) return false;
  return mode == 2 || (mode <= 0 && CmdColourToRed(job, b.drawColour) == 1);
}

void DrawBitsRow(RmJobData* job, const Span& span, LONG x, LONG width, BYTE* source, int mode) {
  PageOutputParams& b = job->page;
  const CmdDrawState st = DrawState(b);
  const Planes planes = ChoosePlanes(job, BitsToRed(job, mode));
  const int g = HalftoneGrey(b, planes.red, true, st.fillGrey);
  const LONG bytes = (width + 7) / 8;
  const LONG pageRow = span.row + static_cast<LONG>(b.bandTop);
  const BYTE invert = st.fillKind == 2 ? 0xFF : 0x00;
  if (g > 0 || invert != 0) {
    // Solid (grey 0) needs no mask; a plain row of a normal fill is left
    // as it is.
    int L = 1;
    BYTE mask[kMaxTileRowBytes] = {0xFF};
    if (g > 0) {
      int rows = 0;
      const BYTE* tile = CmdGetPattern(job, g, &L, &rows);
      CmdPatternRowShifted(tile, L, rows, (st.fillKind == 2 && mode <= 0) ? 2 : 1, x, pageRow,
                           mask);
    }
    int j = 0;
    for (LONG i = 0; i < bytes; ++i) {
      BYTE v = source[i];
      const BYTE mk = mask[j];
      if (++j == L) j = 0;
      if (mode >= 1) {
        v ^= invert;
        if (g > 0) v &= (b.bitmapFlags & 2) ? static_cast<BYTE>(~mk) : mk;
      } else {
        if (g > 0) v &= mk;
        v ^= invert;
      }
      source[i] = v;
    }
  }
  if (b.planeMode == 0 && b.textDensity != 0 && mode == 1) {
    CmdTextDensity(job, x, pageRow, static_cast<int>(bytes), source);
  }
  const LONGLONG firstPixel = LONGLONG{span.firstByte} * 8 + b.bandLeft;
  WriteBitsRow(job, st, planes, span, ShiftedSource(source, bytes, firstPixel - x), mode);
  b.bandDrawn = 1;
}

}  // namespace

int CmdLuminance(int r, int g, int b) {
  return static_cast<int>((300.0 * r + 590.0 * g + 110.0 * b) / 999.6);
}

int CmdSetRop(RmJobData* job, char source, char combination) {
  if (job == nullptr) return 0;
  job->page.fillKind = source == 'n' ? 1 : 2;
  switch (combination) {
    case 'a':
      job->page.rasterOp = kCmdOpAnd;
      break;
    case 'e':
      job->page.rasterOp = kCmdOpXor;
      break;
    case 'o':
      job->page.rasterOp = kCmdOpOr;
      break;
    default:
      job->page.rasterOp = kCmdOpCopy;
      break;
  }
  return 1;
}

int CmdResetHatchBack(RmJobData* job) {
  if (job == nullptr) return 0;
  job->page.hatchBackGrey = -1;
  return 1;
}

int CmdSetFillGrey(RmJobData* job, int value) {
  if (job == nullptr) return 0;
  job->page.fillGrey = value;
  return 1;
}

int CmdSetHatchStyle(RmJobData* job, int value) {
  if (job == nullptr) return 0;
  job->page.hatchStyle = value;
  return 1;
}

namespace {
DWORD PackColour(int r, int g, int b) {
  return static_cast<DWORD>(r & 0xFF) | (static_cast<DWORD>(g & 0xFF) << 8) |
         (static_cast<DWORD>(b & 0xFF) << 16);
}
}  // namespace

int CmdSetSecondColour(RmJobData* job, int r, int g, int b) {
  if (job == nullptr) return 0;
  job->page.secondColour = PackColour(r, g, b);
  return 1;
}

int CmdSetColour(RmJobData* job, int r, int g, int b) {
  if (job == nullptr) return 0;
  PageOutputParams& p = job->page;
  p.hatchStyle = 0;
  p.drawColour = PackColour(r, g, b);
  if (r + g + b > 0) {
    p.fillColour = p.drawColour;
    p.fillGrey = CmdLuminance(r, g, b);
  } else {
    p.fillColour = 0;
    p.fillGrey = 0;
  }
  return 1;
}

int CmdSetHatchBackColour(RmJobData* job, int r, int g, int b) {
  if (job == nullptr) return 0;
  job->page.drawColour = PackColour(r, g, b);
  job->page.hatchBackGrey = r + g + b > 0 ? CmdLuminance(r, g, b) : 0;
  return 1;
}

CmdDrawState CmdGetDrawState(const PageOutputParams* block) { return DrawState(*block); }

DWORD CmdHatchColour(const RmJobData* job) {
  const PageOutputParams& p = job->page;
  auto plain = [](DWORD c) { return c == 0 || c == kWhite; };
  if (p.hatchStyle == 0) return p.fillColour;
  if (!plain(p.drawColour)) return p.secondColour;
  if (!plain(p.secondColour)) return p.secondColour;
  if (p.fillGrey != 0 && p.fillGrey != 255) return p.fillColour;
  return p.secondColour;
}

int CmdColourToRed(const RmJobData* job, DWORD colour) {
  const PageOutputParams& p = job->page;
  const int listed = std::clamp(p.listCount, 0, PAGE_OUTPUT_LIST_COLOURS);
  for (int i = 0; i < listed; ++i) {
    if (p.listColours[i] == colour) return p.listGoesBlack == 1 ? 0 : 1;
  }
  if (p.colourSplit == 0) return 0;
  const int r = static_cast<int>(colour & 0xFF);
  const int g = static_cast<int>((colour >> 8) & 0xFF);
  const int b = static_cast<int>((colour >> 16) & 0xFF);
  if (p.splitByRed != 0) return r >= p.redLimit ? 1 : 0;
  const int mx = std::max({r, g, b});
  const int mn = std::min({r, g, b});
  int s = 0;
  if (mx != mn) {
    const int l = (mx + mn) / 2;
    const int d = l < 128 ? mx + mn : 510 - mx - mn;
    s = (mx - mn) * 255 / d;
  }
  return s >= p.saturationLimit ? 1 : 0;
}

int CmdGreyIsForcedBlack(const PageOutputParams* block, int grey) {
  return block->blackHalftone != 1 && (grey != 255 || block->whiteIsSolid == 1) ? 1 : 0;
}

int CmdRedGreyIsForcedRed(const PageOutputParams* block, int grey, int mode) {
  const int h = block->redHalftone;
  if (h == 1 || (mode == 0 && h == 2) || (mode == 1 && h == 3)) return 0;
  return grey != 255 || block->whiteIsSolid == 1 ? 1 : 0;
}

int RopToBandOperation(RmJobData* job, int kind, DWORD code) {
  if (job == nullptr) return -1;
  job->page.whiteHatchClears = 1;
  job->page.bitmapFlags = 0;
  struct Row {
    DWORD code;
    char source;
    char combination;
  };
  static constexpr Row kMix[] = {{3, 'i', 'o'},  {4, 'i', 'c'},  {7, 'i', 'e'},  {9, 'n', 'o'},
                                 {10, 'n', 'e'}, {12, 'i', 'a'}, {13, 'n', 'c'}, {15, 'n', 'a'}};
  static constexpr Row kTernary[] = {
      {0x22, 'i', 'o'}, {0x220326, 'i', 'o'}, {0x33, 'i', 'c'}, {0x330008, 'i', 'c'},
      {0x44, 'i', 'a'}, {0x440328, 'i', 'a'}, {0x66, 'i', 'e'}, {0x660046, 'i', 'e'},
      {0x6A, 'n', 'a'}, {0x6A01E9, 'n', 'a'}, {0x88, 'i', 'o'}, {0x8800C6, 'n', 'o'},
      {0x9A, 'n', 'a'}, {0x9A0709, 'n', 'a'}, {0xA0, 'n', 'a'}, {0xA000C9, 'n', 'a'},
      {0xB8, 'n', 'o'}, {0xB8074A, 'n', 'o'}, {0xBB, 'i', 'a'}, {0xBB0226, 'i', 'a'},
      {0xCC, 'n', 'c'}, {0xCC0020, 'n', 'c'}, {0xE2, 'i', 'e'}, {0xE20746, 'i', 'e'},
      {0xEE, 'n', 'a'}, {0xEE0086, 'n', 'a'}};
  if (kind == 1) {
    for (const Row& r : kMix) {
      if (r.code == code) {
        CmdSetRop(job, r.source, r.combination);
        if (code == 9) job->page.whiteHatchClears = 0;
      }
    }
    return 0;
  }
  if (kind == 2) {
    for (const Row& r : kTernary) {
      if (r.code == code) {
        CmdSetRop(job, r.source, r.combination);
        if (code == 0xB8) job->page.bitmapFlags = 1;
      }
    }
    return 0;
  }
  return -1;
}

int CmdFillSpan(RmJobData* job, LONG x, LONG y, LONG width) {
  if (job == nullptr) return 0;
  PageOutputParams& b = job->page;
  Span span{};
  if (!ClipSpan(b, x, y, width, &span)) return 0;
  const CmdDrawState st = DrawState(b);
  int g = st.fillGrey;
  if (st.hatchStyle != 0 && st.hatchBackGrey != -1) g = st.hatchBackGrey;
  const bool red =
      b.planeMode != 0 && b.redPlane != nullptr && CmdColourToRed(job, b.drawColour) == 1;
  const Planes planes = ChoosePlanes(job, red);
  g = HalftoneGrey(b, planes.red, false, g);
  const LONG pageRow = span.row + static_cast<LONG>(b.bandTop);
  BYTE base[kMaxTileRowBytes];
  int L = 2;
  int userRows = 0;
  if (const BYTE* user = CmdUserPattern(job, b.drawColour, &L, &userRows)) {
    // A listed colour uses its user tile whatever its grey level.
    CmdPatternRow(user, L, userRows, st.fillKind, span.x, pageRow, base);
  } else if (g == 0 || g >= 255) {
    const bool ink = (g == 0) != (st.fillKind == 2);
    base[0] = base[1] = ink ? 0xFF : 0x00;
  } else {
    int rows = 0;
    const BYTE* tile = CmdGetPattern(job, g, &L, &rows);
    CmdPatternRow(tile, L, rows, st.fillKind, span.x, pageRow, base);
  }
  if (st.hatchStyle == 0 || st.hatchBackGrey != -1)
    WritePattern(job, span, planes, st.rasterOp, base, L);
  if (st.hatchStyle != 0) {
    int op = st.hatchBackGrey != -1 ? kCmdOpOr : st.rasterOp;
    BYTE hatch[kCmdMaxPatternRowBytes];
    int H = 0;
    if (st.hatchStyle == 1) {
      H = CmdPatternRow(job->realizedBrush, kCmdHatchRowBytes, kCmdHatchRows, st.fillKind, span.x,
                        pageRow, hatch);
    } else if (st.hatchStyle == 12) {
      H = BitmapBrushRow(job, span.x, pageRow, st.fillKind, hatch);
    } else if (const BYTE* tile = CmdHatchTile(st.hatchStyle)) {
      H = CmdPatternRow(tile, kCmdHatchRowBytes, kCmdHatchRows, st.fillKind, span.x, pageRow,
                        hatch);
    }
    if (H > 0) {
      Planes hp = planes;
      if (b.planeMode != 0 && b.redPlane != nullptr) {
        hp = ChoosePlanes(job, CmdColourToRed(job, CmdHatchColour(job)) == 1);
        if (b.whiteHatchClears != 0 && b.secondColour == kWhite) op = kCmdOpAnd;
      }
      WritePattern(job, span, hp, op, hatch, H);
    }
  }
  b.bandDrawn = 1;
  return 1;
}

int BandFillRect(RmJobData* job, POINTL topLeft, POINTL bottomRight) {
  const LONGLONG w = std::llabs(LONGLONG{bottomRight.x} - topLeft.x);
  const LONG width = static_cast<LONG>(std::min<LONGLONG>(w, INT32_MAX));
  for (LONG y = topLeft.y; y < bottomRight.y; ++y) CmdFillSpan(job, topLeft.x, y, width);
  return 0;
}

int CmdDrawBits(RmJobData* job, LONG x, LONG y, LONG width, LONG height, BYTE* source, int mode) {
  (void)height;
  if (job == nullptr) return 0;
  Span span{};
  if (!ClipSpan(job->page, x, y, width, &span)) return 0;
  if (source == nullptr) return 1;
  DrawBitsRow(job, span, x, width, source, mode);
  return 1;
}

int CmdDrawBitsClipped(RmJobData* job, LONG x, LONG y, LONG width, LONG height, BYTE* source,
                       LONG clipLeft, LONG clipRight, int mode) {
  (void)height;
  if (job == nullptr || width <= 0) return 0;
  const LONGLONG right = std::min<LONGLONG>(clipRight, LONGLONG{x} + width);
  const LONGLONG left = std::max<LONGLONG>(clipLeft, x);
  if (right <= left) return 0;
  Span span{};
  if (!ClipSpan(job->page, static_cast<LONG>(left), y, static_cast<LONG>(right - left), &span)) {
    return 0;
  }
  if (source == nullptr) return 1;
  // The whole row is masked and then only its clipped part written: the
  // source is read at its bit offset, so no shifted copy is needed.
  DrawBitsRow(job, span, x, width, source, mode);
  return 1;
}

int CmdDrawBitmapRows(RmJobData* job, LONG x, LONG y, LONG width, LONG height, const BYTE* bits,
                      size_t stride, LONG firstRow, LONG endRow, LONG clipLeft, LONG clipRight,
                      int mode, BYTE* scratch) {
  if (job == nullptr || bits == nullptr || scratch == nullptr || width <= 0) return 0;
  const PageOutputParams& b = job->page;
  const LONGLONG right = std::min<LONGLONG>(clipRight, LONGLONG{x} + width);
  const LONGLONG left = std::max<LONGLONG>(clipLeft, x);
  // The band rows a row may take: those from 0 that lie both in the band's
  // page rows and in its planes (the row below the band's last included).
  const LONGLONG lastRow =
      std::min<LONGLONG>(b.bandHeight, LONGLONG{b.bandBottom} - LONGLONG{b.bandTop});
  const LONGLONG r0 = std::max<LONGLONG>({LONGLONG{firstRow}, 0, -LONGLONG{y}});
  const LONGLONG r1 = std::min<LONGLONG>({LONGLONG{endRow}, LONGLONG{height}, lastRow - y + 1});
  const LONG bytes = (width + 7) / 8;
  if (right <= left || r0 >= r1 || stride < static_cast<size_t>(bytes)) return 0;
  Span span{};
  if (!ClipSpan(b, static_cast<LONG>(left), static_cast<LONG>(y + r0),
                static_cast<LONG>(right - left), &span))
    return 0;
  const CmdDrawState st = DrawState(b);
  const Planes planes = ChoosePlanes(job, BitsToRed(job, mode));
  const bool plain = HalftoneGrey(b, planes.red, true, st.fillGrey) <= 0 && st.fillKind != 2 &&
                     !(b.planeMode == 0 && b.textDensity != 0 && mode == 1);
  const LONGLONG shift = LONGLONG{span.firstByte} * 8 + b.bandLeft - x;
  // The rows lie a plane row apart: their plane bytes are asked for all at
  // once, so that the fetches overlap instead of each row waiting for its
  // own.
  for (LONGLONG r = r0; r < r1; ++r) {
    const size_t at = size_t{b.rowBytes} * static_cast<size_t>(y + r) + span.firstByte;
    __builtin_prefetch(planes.target + at, 1);
    __builtin_prefetch(planes.target + at + span.n - 1, 1);
  }
  if (plain && planes.companion == nullptr) {
    // Nothing masks or inverts the rows and there is one plane: they are
    // written as they stand, the operation chosen once.
    const RowRange rows{r0, r1, y, b.rowBytes};
    switch (st.rasterOp) {
      case kCmdOpOr:
        WriteRowsOnePlane<kCmdOpOr>(planes.target, span, bits, stride, bytes, shift, rows);
        break;
      case kCmdOpAnd:
        WriteRowsOnePlane<kCmdOpAnd>(planes.target, span, bits, stride, bytes, shift, rows);
        break;
      case kCmdOpXor:
        WriteRowsOnePlane<kCmdOpXor>(planes.target, span, bits, stride, bytes, shift, rows);
        break;
      default:
        WriteRowsOnePlane<kCmdOpCopy>(planes.target, span, bits, stride, bytes, shift, rows);
        break;
    }
    job->page.bandDrawn = 1;
    return 1;
  }
  for (LONGLONG r = r0; r < r1; ++r) {
    span.row = static_cast<LONG>(y + r);
    const BYTE* row = bits + stride * static_cast<size_t>(r);
    if (plain) {
      WriteBitsRow(job, st, planes, span, ShiftedSource(row, bytes, shift), mode);
    } else {
      std::memcpy(scratch, row, static_cast<size_t>(bytes));
      DrawBitsRow(job, span, x, width, scratch, mode);
    }
  }
  job->page.bandDrawn = 1;
  return 1;
}

int CmdSaveArea(RmJobData* job, POINTL corner1, POINTL corner2) {
  if (job == nullptr) return 0;
  PageOutputParams& b = job->page;
  RmJobCapture& c = job->capture;
  if (b.blackPlane == nullptr) return 0;
  LONGLONG s = (LONGLONG{corner1.x} - b.bandLeft) % 8;
  if (s < 0) s += 8;
  const LONGLONG left = corner1.x - s;
  const LONGLONG width = std::llabs(LONGLONG{corner2.x} - left);
  const LONGLONG bytes = (width + 7) / 8;
  const LONGLONG top = LONGLONG{b.bandTop} + corner1.y;
  const LONGLONG rows = std::llabs(LONGLONG{b.bandTop} + corner2.y - top);
  if (bytes <= 0 || rows <= 0 || bytes > b.rowBytes + 1 || rows > LONGLONG{b.bandHeight} + 1) {
    return 0;
  }
  const size_t size = static_cast<size_t>(bytes * (rows + 10));
  CmdFreeSavedArea(job);
  std::free(c.capturePlane2);
  c.capturePlane2 = nullptr;
  const bool two = b.planeMode != 0 && b.redPlane != nullptr;
  c.capturePlane1 = static_cast<BYTE*>(std::calloc(size, 1));
  if (two) c.capturePlane2 = static_cast<BYTE*>(std::calloc(size, 1));
  if (c.capturePlane1 == nullptr || (two && c.capturePlane2 == nullptr)) {
    std::free(c.capturePlane1);
    std::free(c.capturePlane2);
    c.capturePlane1 = c.capturePlane2 = nullptr;
    return -1;
  }
  c.left = static_cast<float>(left);
  c.top = static_cast<float>(top);
  c.width = static_cast<INT>(width);
  c.rows = static_cast<INT>(rows);
  c.rowBytes = static_cast<INT>(bytes);
  const Planes planes = ChoosePlanes(job, two && CmdColourToRed(job, b.drawColour) == 1);
  const LONGLONG firstByte = (left - b.bandLeft) / 8;
  for (LONGLONG r = 0; r < rows; ++r) {
    const LONGLONG planeRow = top - b.bandTop + r;
    if (planeRow < 0 || planeRow > b.bandHeight) continue;
    for (LONGLONG k = 0; k < bytes; ++k) {
      const LONGLONG at = firstByte + k;
      if (at < 0 || at >= b.rowBytes) continue;
      const size_t from = static_cast<size_t>(planeRow * b.rowBytes + at);
      const size_t to = static_cast<size_t>(r * bytes + k);
      c.capturePlane1[to] = planes.target[from];
      if (two) c.capturePlane2[to] = planes.companion[from];
    }
  }
  return 1;
}

int CmdFreeSavedArea(RmJobData* job) {
  if (job == nullptr || job->capture.capturePlane1 == nullptr) return 0;
  std::free(job->capture.capturePlane1);
  job->capture.capturePlane1 = nullptr;
  return 1;
}

namespace {
// A path's vertices in one buffer: far more than any page holds, well below
// what a 64-bit size can express.
constexpr LONGLONG kMaxBufferPoints = LONGLONG{1} << 26;
}  // namespace

int CmdAllocPointBuffer(RmPdev* pdev, LONG count) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  if (count <= 0 || LONGLONG{count} > kMaxBufferPoints) return 0;
  RmJobData& job = *pdev->jobData;
  if (job.bandPoints == nullptr || job.bandPointCapacity < count) {
    const size_t bytes = static_cast<size_t>(LONGLONG{count} * sizeof(RmJobPoint));
    auto* grown = static_cast<RmJobPoint*>(std::realloc(job.bandPoints, bytes));
    if (grown == nullptr) return 0;  // the old buffer, if any, stays
    job.bandPoints = grown;
    job.bandPointCapacity = count;
  }
  job.bandPointCount = 0;
  job.bandFigureCount = 0;
  return 1;
}

int CmdFreePointBuffer(RmPdev* pdev) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  RmJobData& job = *pdev->jobData;
  std::free(job.bandFigureSizes);
  job.bandFigureSizes = nullptr;
  job.bandFigureCapacity = 0;
  job.bandFigureCount = 0;
  if (job.bandPoints == nullptr) return 0;
  std::free(job.bandPoints);
  job.bandPoints = nullptr;
  job.bandPointCapacity = 0;
  job.bandPointCount = 0;
  return 1;
}

int CmdAppendPoint(RmPdev* pdev, LONG x, LONG y) {
  if (pdev == nullptr || pdev->jobData == nullptr) return 0;
  RmJobData& job = *pdev->jobData;
  if (job.bandPoints == nullptr || job.bandPointCount < 0 ||
      job.bandPointCount >= job.bandPointCapacity) {
    return 0;
  }
  job.bandPoints[job.bandPointCount++] = RmJobPoint{x, y};
  return 1;
}
