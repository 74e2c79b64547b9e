#include "driver/render/Cmd.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "driver/common/RmPdev.h"
#include "driver/render/CmdPattern.h"
#include "driver/render/CmdUserPattern.h"

namespace {

constexpr DWORD kWhite = 0xFFFFFF;
using Word = std::uint64_t;
constexpr int kMaxTileRowBytes = 4;  // grey 2, hatch 3, user tiles 4

// The clipped span of one band row: `width` pixels from page pixel x, which
// is bit `first` of plane byte firstByte; they touch bytes() plane bytes,
// the changeable bits of byte i given by mask(i).
struct Span {
  LONG x;  // clipped left page pixel
  LONG width;
  LONG row;  // plane row
  LONG firstByte;
  LONG first;
  LONG bytes() const { return (first + width + 7) / 8; }
  BYTE mask(LONG i) const {
    const LONG from = std::max<LONG>(first - 8 * i, 0);
    const LONG to = std::min<LONG>(first + width - 8 * i, 8);
    return static_cast<BYTE>((0xFF >> from) & ~(0xFF >> to));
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
  if (width <= 0 || y < 0 || b.blackPlane == nullptr || b.rowBytes == 0) return false;
  // y is not negative: the page row is not above the band's top.
  if (LONGLONG{y} + b.bandTop > b.bandBottom || static_cast<ULONGLONG>(y) > b.bandHeight) {
    return false;
  }
  const LONGLONG bandLeft = b.bandLeft;
  const LONGLONG right =
      std::min<LONGLONG>(LONGLONG{b.bandRight}, bandLeft + LONGLONG{b.rowBytes} * 8);
  // A span left of the band or right of it ends up empty here.
  const LONGLONG left = std::max<LONGLONG>(x, bandLeft);
  const LONGLONG end = std::min<LONGLONG>(LONGLONG{x} + width, right);
  if (end <= left) return false;
  // Both are positive here: unsigned arithmetic keeps the divisions plain
  // shifts.
  const auto x0 = static_cast<ULONGLONG>(left - bandLeft);
  const auto w = static_cast<ULONGLONG>(end - left);
  span->x = static_cast<LONG>(left);
  span->width = static_cast<LONG>(w);
  span->row = y;
  span->firstByte = static_cast<LONG>(x0 / 8);
  span->first = static_cast<LONG>(x0 % 8);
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

// The operations of a fill on any width of bits (a byte, or a 64-bit word
// holding eight plane bytes): B target, R companion (null in one-plane
// mode), P pattern, m the bits that may change; savedB and savedR the copy
// an XOR over a captured area reads instead of the planes (null outside it).
template <typename T>
inline void FillBits(int op, T& B, T* R, T P, T m, const T* savedB, const T* savedR) {
  switch (op) {
    case kCmdOpOr:
      B |= static_cast<T>(P & m);
      break;
    case kCmdOpAnd:
      B &= static_cast<T>(P | ~m);
      if (R != nullptr) *R &= static_cast<T>(P | ~m);
      break;
    case kCmdOpXor:
      if (R == nullptr) {
        const T base = savedB != nullptr ? *savedB : B;
        B = static_cast<T>((B & ~m) | ((base ^ P) & m));
      } else {
        const bool fromSaved = savedB != nullptr && savedR != nullptr;
        const T b0 = fromSaved ? *savedB : B;
        const T r0 = fromSaved ? *savedR : *R;
        const T v = static_cast<T>((b0 | r0) ^ P);
        B = static_cast<T>((B & ~m) | (v & ~r0 & m));
        *R = static_cast<T>((*R & ~m) | (v & r0 & m));
      }
      break;
    default:  // copy
      B = static_cast<T>((B & ~m) | (P & m));
      if (R != nullptr) *R &= static_cast<T>(~m);
      break;
  }
}

// The operations of a bitmap row on a 64-bit word of each plane: S the
// source, m the bits that may change.
inline void BitmapBits(int op, int mode, int flags, int captureState, Word& B, Word* R, Word S,
                       Word m) {
  S &= m;
  const bool direct = mode >= 1;
  switch (op) {
    case kCmdOpOr:
      B |= S;
      if (R != nullptr && direct && (flags & 1)) *R &= ~S;
      break;
    case kCmdOpAnd:
      B &= S | ~m;
      if (R != nullptr) *R &= S | ~m;
      break;
    case kCmdOpXor:
      if (R == nullptr) {
        B ^= S;
      } else if (!direct || captureState == 4) {
        const Word v = (B | *R) ^ S;
        const Word r0 = *R;
        B = (B & ~m) | (v & ~r0 & m);
        *R = (r0 & ~m) | (v & r0 & m);
      } else {
        B ^= S;
        if (!(flags & 1)) *R ^= ~S & m;
      }
      break;
    default:  // copy
      B = (B & ~m) | S;
      if (R != nullptr && !direct) *R &= ~m;
      break;
  }
}

// Calls f with the raster operation as a constant, so that each operation
// gets a loop of its own.
template <typename F>
inline void ForOperation(int op, F&& f) {
  switch (op) {
    case kCmdOpOr:
      f(std::integral_constant<int, kCmdOpOr>{});
      break;
    case kCmdOpAnd:
      f(std::integral_constant<int, kCmdOpAnd>{});
      break;
    case kCmdOpXor:
      f(std::integral_constant<int, kCmdOpXor>{});
      break;
    default:
      f(std::integral_constant<int, kCmdOpCopy>{});
      break;
  }
}

// Eight plane bytes as a word, the first in the most significant bits; with
// fewer than eight bytes left in the row (n) the missing ones read 0 and are
// not written.
inline Word LoadWord(const BYTE* p, LONGLONG n) {
  if (n >= 8) {
    Word v = 0;
    std::memcpy(&v, p, 8);
    return __builtin_bswap64(v);
  }
  // Byte loads: a row just copied into place is read back from the copy's
  // stores, which a wider load straddling two of them could not be.
  Word v = 0;
  switch (n) {
    case 7:
      v |= Word{p[6]} << 8;
      [[fallthrough]];
    case 6:
      v |= Word{p[5]} << 16;
      [[fallthrough]];
    case 5:
      v |= Word{p[4]} << 24;
      [[fallthrough]];
    case 4:
      v |= Word{p[3]} << 32;
      [[fallthrough]];
    case 3:
      v |= Word{p[2]} << 40;
      [[fallthrough]];
    case 2:
      v |= Word{p[1]} << 48;
      [[fallthrough]];
    case 1:
      v |= Word{p[0]} << 56;
      break;
    default:
      break;
  }
  return v;
}
inline void StoreWord(BYTE* p, LONGLONG n, Word v) {
  if (n >= 8) {
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
    return;
  }
  for (LONGLONG t = 0; t < n; ++t) p[t] = static_cast<BYTE>(v >> (56 - 8 * t));
}

// Bits from .. to - 1 of a word, counted from its most significant bit.
inline Word BitRange(LONGLONG from, LONGLONG to) {
  from = std::max<LONGLONG>(from, 0);
  to = std::min<LONGLONG>(to, 64);
  if (to <= from) return 0;
  const Word head = ~Word{0} >> from;
  return to == 64 ? head : head & ~(~Word{0} >> to);
}

// Writes plane bits first .. first + width - 1, counted from the most
// significant bit of B[0], a word at a time: `room` bytes of the row follow
// B (and R, at the same offsets, in two-plane mode). next() hands out the
// pattern or source word of each plane word in turn, and combine(b, r, s, m)
// changes the bits m of the plane words b and r. The words between the two
// edge words change whole.
template <bool Two, typename Next, typename Combine>
inline void WriteWords(BYTE* B, BYTE* R, LONGLONG room, LONGLONG first, LONGLONG width, Next&& next,
                       Combine&& combine) {
  const LONGLONG end = first + width;
  auto edge = [&](LONGLONG c, Word m) {
    const LONGLONG k = c / 8;
    const LONGLONG n = room - k;
    Word b = LoadWord(B + k, n);
    Word r = 0;
    if constexpr (Two) r = LoadWord(R + k, n);
    combine(b, r, next(), m);
    StoreWord(B + k, n, b);
    if constexpr (Two) StoreWord(R + k, n, r);
  };
  if (end <= 64) {
    edge(0, BitRange(first, end));
    return;
  }
  edge(0, ~Word{0} >> first);
  // Whole words change the same way whatever the order of their bytes: they
  // are taken in memory order, only the source or pattern word turned.
  const auto whole = static_cast<size_t>(end / 64);  // words from the first on
  for (size_t k = 8; k < whole * 8; k += 8) {
    Word b = 0, r = 0;
    std::memcpy(&b, B + k, 8);
    if constexpr (Two) std::memcpy(&r, R + k, 8);
    combine(b, r, __builtin_bswap64(next()), ~Word{0});
    std::memcpy(B + k, &b, 8);
    if constexpr (Two) std::memcpy(R + k, &r, 8);
  }
  const LONGLONG c = static_cast<LONGLONG>(whole) * 64;
  if (c < end) edge(c, BitRange(0, end - c));
}

// The words of a pattern row of L bytes repeated along the plane row (byte
// i takes P[i mod L]), one word after the other.
class PatternWords {
 public:
  PatternWords(const BYTE* P, int L) : P_(P), L_(L) {
    if (L < 8) {
      for (int t = 0; t < L + 8; ++t) short_[t] = P[t % L];
    }
  }
  Word operator()() {
    Word w = 0;
    if (L_ < 8) {
      w = LoadWord(short_ + j_, 8);
    } else if (j_ + 8 <= L_) {
      w = LoadWord(P_ + j_, 8);
    } else {
      for (int t = 0; t < 8; ++t) w = (w << 8) | P_[j_ + t < L_ ? j_ + t : j_ + t - L_];
    }
    j_ += 8;
    while (j_ >= L_) j_ -= L_;
    return w;
  }
  // The one word of every position, for L dividing 8.
  static Word Repeated(const BYTE* P, int L) {
    Word w = 0;
    for (int t = 0; t < 8; ++t) w = (w << 8) | P[t % L];
    return w;
  }

 private:
  const BYTE* P_;
  int L_;
  int j_ = 0;
  BYTE short_[16] = {};
};

void WritePattern(RmJobData* job, const Span& span, const Planes& planes, int op, const BYTE* P,
                  int L) {
  const PageOutputParams& b = job->page;
  const size_t rowStart = size_t{b.rowBytes} * static_cast<size_t>(span.row) + span.firstByte;
  BYTE* B = planes.target + rowStart;
  BYTE* R = planes.companion != nullptr ? planes.companion + rowStart : nullptr;
  if (op == kCmdOpXor && job->capture.captureState == 3) {
    // An XOR over a captured area reads the saved copy byte by byte.
    for (LONG i = 0; i < span.bytes(); ++i) {
      const Saved s = SavedBytes(job, span, i);
      FillBits<BYTE>(op, B[i], R != nullptr ? R + i : nullptr, P[i % L], span.mask(i), s.target,
                     s.companion);
    }
    return;
  }
  const LONGLONG room = LONGLONG{b.rowBytes} - span.firstByte;
  ForOperation(op, [&](auto constant) {
    constexpr int kOp = decltype(constant)::value;
    auto write = [&](auto&& next) {
      if (R == nullptr) {
        WriteWords<false>(B, nullptr, room, span.first, span.width, next,
                          [](Word& bw, Word&, Word p, Word m) {
                            FillBits<Word>(kOp, bw, nullptr, p, m, nullptr, nullptr);
                          });
      } else {
        WriteWords<true>(B, R, room, span.first, span.width, next,
                         [](Word& bw, Word& rw, Word p, Word m) {
                           FillBits<Word>(kOp, bw, &rw, p, m, nullptr, nullptr);
                         });
      }
    };
    if (8 % L == 0) {
      const Word w = PatternWords::Repeated(P, L);
      write([w] { return w; });
    } else {
      write(PatternWords(P, L));
    }
  });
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

// The source row read a word at a time from any bit position: bits before
// the row and past its last byte read 0. Bits past the row's width within
// its last byte are read as they are; the span's masks keep them out of the
// planes. A row of up to eight bytes (a glyph's) is held in one word.
class SourceWords {
 public:
  SourceWords(const BYTE* source, LONGLONG bytes) : source_(source), bytes_(bytes) {
    if (bytes <= 8) whole_ = LoadWord(source, bytes);
  }
  // Source bits pos .. pos + 63, the first in the most significant bit.
  Word at(LONGLONG pos) const {
    if (bytes_ <= 8) {
      if (pos <= -64 || pos >= 64) return 0;
      return pos >= 0 ? whole_ << pos : whole_ >> -pos;
    }
    const LONGLONG k = pos >> 3;  // floor(pos / 8): the shift of a negative value is arithmetic
    const int shift = static_cast<int>(pos & 7);
    Word w = 0;
    unsigned next = 0;
    if (k >= 0 && k + 9 <= bytes_) {
      w = LoadWord(source_ + k, 8);
      next = source_[k + 8];
    } else {
      for (LONGLONG t = 0; t < 8; ++t) w = (w << 8) | byteAt(k + t);
      next = byteAt(k + 8);
    }
    return shift == 0 ? w : (w << shift) | (next >> (8 - shift));
  }

 private:
  unsigned byteAt(LONGLONG k) const { return k >= 0 && k < bytes_ ? source_[k] : 0u; }
  const BYTE* source_;
  LONGLONG bytes_;
  Word whole_ = 0;
};

// Whether a row of a bitmap drawing goes to the red plane.
bool BitsToRed(const RmJobData* job, int mode) {
  const PageOutputParams& b = job->page;
  if (b.planeMode == 0 || b.redPlane == nullptr) return false;
  return mode == 2 || (mode <= 0 && CmdColourToRed(job, b.drawColour) == 1);
}

// Whether the rows of a bitmap drawing are written as they stand: no
// halftone mask, no inverted source and no density change prepares them.
bool BitsArePlain(const PageOutputParams& b, const CmdDrawState& st, bool red, int mode) {
  // Grey 0 (black, the colour of text) is solid whatever the halftone rule:
  // the common case is told first.
  return st.fillKind != 2 && (mode != 1 || b.textDensity == 0 || b.planeMode != 0) &&
         (st.fillGrey == 0 || HalftoneGrey(b, red, true, st.fillGrey) == 0);
}

// Whether a plain row of `bytes` source bytes goes through WriteShortRow:
// the row fits a word and its span lies within eight plane bytes.
bool IsShortRow(const Span& span, LONG bytes) {
  return bytes <= 8 && span.first + span.width <= 64;
}

// A plain source row of 1 to 8 bytes as a word, the first byte in the most
// significant bits. Its first four bytes are read in one load, which a copy
// of four bytes or more into the row has written with one store that serves
// it; the rest byte by byte, as a wider load across several narrower stores
// would wait for them to reach the cache.
inline Word LoadShortSource(const BYTE* p, LONG n) {
  if (n < 4 || n == 8) return LoadWord(p, n);
  std::uint32_t head = 0;
  std::memcpy(&head, p, 4);
  Word v = Word{__builtin_bswap32(head)} << 32;
  if (n > 4) v |= Word{p[4]} << 24;
  if (n > 5) v |= Word{p[5]} << 16;
  if (n > 6) v |= Word{p[6]} << 8;
  return v;
}

// Writes a short plain row into one plane p (the span's first byte), `room`
// bytes of the row from p on: the source shifted into place as one word,
// source bit 0 at plane bit -pos. The span starts at most 7 pixels left of
// the row's first pixel or inside the row, and ends within the row's 64
// pixels, so the shift stays below 64. With eight bytes of room the plane
// word is changed whole, the bits outside the span written back as they
// were; at the row's end byte by byte.
template <int Op>
inline void WriteShortRow(BYTE* p, const Span& span, LONGLONG pos, const BYTE* source, LONG bytes,
                          LONGLONG room) {
  const LONG end = span.first + span.width;
  const Word whole = LoadShortSource(source, bytes);
  const Word s = pos >= 0 ? whole << pos : whole >> -pos;
  const Word m = (~Word{0} >> span.first) & (~Word{0} << (64 - end));  // end is 1 ... 64
  if (room >= 8) {
    Word w = LoadWord(p, 8);
    BitmapBits(Op, 0, 0, 0, w, nullptr, s, m);
    StoreWord(p, 8, w);
    return;
  }
  const LONG n = (end + 7) / 8;
  for (LONG t = 0; t < n; ++t) {
    const int at = 56 - 8 * t;
    Word w = p[t];
    BitmapBits(Op, 0, 0, 0, w, nullptr, (s >> at) & 0xFF, (m >> at) & 0xFF);
    p[t] = static_cast<BYTE>(w);
  }
}

// A bitmap row of up to eight bytes whose span lies within eight plane
// bytes, drawn in one plane with neither a mask nor a density change: a
// glyph row of black text. False, with nothing done, when the row needs the
// general path.
inline bool DrawShortRow(RmJobData* job, const Span& span, LONG x, LONG width, const BYTE* source,
                         int mode) {
  PageOutputParams& b = job->page;
  const LONG bytes = (width + 7) / 8;
  if (!IsShortRow(span, bytes) || (b.planeMode != 0 && b.redPlane != nullptr) ||
      !BitsArePlain(b, DrawState(b), false, mode)) {
    return false;
  }
  const LONGLONG pos = LONGLONG{span.firstByte} * 8 + b.bandLeft - x;
  BYTE* p = b.blackPlane + size_t{b.rowBytes} * static_cast<size_t>(span.row) + span.firstByte;
  const LONGLONG room = LONGLONG{b.rowBytes} - span.firstByte;
  ForOperation(b.rasterOp == 0 ? kCmdOpCopy : b.rasterOp, [&](auto constant) {
    WriteShortRow<decltype(constant)::value>(p, span, pos, source, bytes, room);
  });
  b.bandDrawn = 1;
  return true;
}

// Writes a source row of `bytes` bytes whose bit 0 is page pixel x,
// prepared for the planes, into the span with operation op, a word at a
// time.
void WriteBitsRow(const RmJobData* job, int op, const Planes& planes, const Span& span, LONG x,
                  const BYTE* source, LONG bytes, int mode) {
  const PageOutputParams& b = job->page;
  const size_t rowStart = size_t{b.rowBytes} * static_cast<size_t>(span.row) + span.firstByte;
  BYTE* B = planes.target + rowStart;
  BYTE* R = planes.companion != nullptr ? planes.companion + rowStart : nullptr;
  const LONGLONG firstPixel = LONGLONG{span.firstByte} * 8 + b.bandLeft;
  const SourceWords S(source, bytes);
  LONGLONG pos = firstPixel - x;
  auto next = [&] {
    const Word w = S.at(pos);
    pos += 64;
    return w;
  };
  const LONGLONG room = LONGLONG{b.rowBytes} - span.firstByte;
  const int flags = b.bitmapFlags;
  const int captureState = job->capture.captureState;
  ForOperation(op, [&](auto constant) {
    constexpr int kOp = decltype(constant)::value;
    if (R == nullptr) {
      WriteWords<false>(B, nullptr, room, span.first, span.width, next,
                        [&](Word& bw, Word&, Word sw, Word m) {
                          BitmapBits(kOp, mode, flags, captureState, bw, nullptr, sw, m);
                        });
    } else {
      WriteWords<true>(B, R, room, span.first, span.width, next,
                       [&](Word& bw, Word& rw, Word sw, Word m) {
                         BitmapBits(kOp, mode, flags, captureState, bw, &rw, sw, m);
                       });
    }
  });
}

// Steps 2 to 6 of a bitmap row: masks the whole source row in place and
// writes the part of it that lies in `span`.
[[gnu::noinline]] void DrawBitsRow(RmJobData* job, const Span& span, LONG x, LONG width,
                                   BYTE* source, int mode) {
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
  WriteBitsRow(job, st.rasterOp, planes, span, x, source, bytes, mode);
  b.bandDrawn = 1;
}

// A row DrawShortRow leaves to the general path, its span (columns spanX
// to spanX + spanWidth - 1 of row y) clipped here again: the callers' fast
// path then holds no span in memory.
[[gnu::noinline]] void ClipAndDrawBitsRow(RmJobData* job, LONG spanX, LONG y, LONG spanWidth,
                                          LONG x, LONG width, BYTE* source, int mode) {
  Span span{};
  if (ClipSpan(job->page, spanX, y, spanWidth, &span)) DrawBitsRow(job, span, x, width, source, mode);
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

namespace {

// A bitmap row of any kind: clipped, then drawn by DrawShortRow or the
// general path. 0 when nothing of it lies in the band.
[[gnu::noinline]] int DrawBitsAnyRow(RmJobData* job, LONG x, LONG y, LONG width, BYTE* source,
                                     int mode) {
  Span span{};
  if (!ClipSpan(job->page, x, y, width, &span)) return 0;
  if (source == nullptr) return 1;
  if (!DrawShortRow(job, span, x, width, source, mode))
    ClipAndDrawBitsRow(job, x, y, width, x, width, source, mode);
  return 1;
}

// The row of black text in its commonest form, told apart with the fewest
// tests and drawn without a clipped span in memory: one plane, solid black
// of a normal fill with no density change, 1 to 64 pixels wholly inside the
// band and within eight plane bytes. The same tests as ClipSpan,
// DrawShortRow and BitsArePlain, narrowed to that case; false, with nothing
// done, for any other row.
inline bool DrawPlainTextRow(RmJobData* job, LONG x, LONG y, LONG width, const BYTE* source,
                             int mode) {
  PageOutputParams& b = job->page;
  if (b.fillGrey != 0 || b.fillKind == 2 || (b.planeMode != 0 && b.redPlane != nullptr) ||
      (mode == 1 && b.textDensity != 0 && b.planeMode == 0) || source == nullptr ||
      b.blackPlane == nullptr || y < 0 || LONGLONG{y} + b.bandTop > b.bandBottom ||
      static_cast<ULONGLONG>(y) > b.bandHeight)
    return false;
  // The row takes pixels dx to dx + width - 1 of the band.
  const LONGLONG dx = LONGLONG{x} - b.bandLeft;
  const LONG first = static_cast<LONG>(dx & 7);
  const LONGLONG right =
      std::min<LONGLONG>(LONGLONG{b.bandRight} - b.bandLeft, LONGLONG{b.rowBytes} * 8);
  if (dx < 0 || width <= 0 || width > 64 - first || dx + width > right) return false;
  const auto firstByte = static_cast<LONG>(dx >> 3);
  const Span span{x, width, y, firstByte, first};
  BYTE* p = b.blackPlane + size_t{b.rowBytes} * static_cast<size_t>(y) + firstByte;
  const LONGLONG room = LONGLONG{b.rowBytes} - firstByte;
  const LONG bytes = (width + 7) / 8;
  ForOperation(b.rasterOp == 0 ? kCmdOpCopy : b.rasterOp, [&](auto constant) {
    WriteShortRow<decltype(constant)::value>(p, span, -first, source, bytes, room);
  });
  b.bandDrawn = 1;
  return true;
}

}  // namespace

int CmdDrawBits(RmJobData* job, LONG x, LONG y, LONG width, LONG height, BYTE* source, int mode) {
  (void)height;
  if (job == nullptr) return 0;
  if (DrawPlainTextRow(job, x, y, width, source, mode)) return 1;
  return DrawBitsAnyRow(job, x, y, width, source, mode);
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
  if (!DrawShortRow(job, span, x, width, source, mode)) {
    ClipAndDrawBitsRow(job, static_cast<LONG>(left), y, static_cast<LONG>(right - left), x, width,
                       source, mode);
  }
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
  const bool plain = BitsArePlain(b, st, planes.red, mode);
  const LONGLONG shift = LONGLONG{span.firstByte} * 8 + b.bandLeft - x;
  // The rows lie a plane row apart: their plane bytes are asked for all at
  // once, so that the fetches overlap instead of each row waiting for its
  // own.
  for (LONGLONG r = r0; r < r1; ++r) {
    const size_t at = size_t{b.rowBytes} * static_cast<size_t>(y + r) + span.firstByte;
    __builtin_prefetch(planes.target + at, 1);
    __builtin_prefetch(planes.target + at + span.bytes() - 1, 1);
  }
  if (plain && planes.companion == nullptr && IsShortRow(span, bytes)) {
    // Glyph rows that nothing masks or inverts, on one plane: each is
    // shifted into place as one word, the operation chosen once.
    BYTE* p = planes.target + size_t{b.rowBytes} * static_cast<size_t>(y + r0) + span.firstByte;
    const BYTE* row = bits + stride * static_cast<size_t>(r0);
    const LONGLONG room = LONGLONG{b.rowBytes} - span.firstByte;
    ForOperation(st.rasterOp, [&](auto constant) {
      constexpr int kOp = decltype(constant)::value;
      BYTE* q = p;
      const BYTE* from = row;
      for (LONGLONG r = r0; r < r1; ++r, q += b.rowBytes, from += stride)
        WriteShortRow<kOp>(q, span, shift, from, bytes, room);
    });
  } else {
    for (LONGLONG r = r0; r < r1; ++r) {
      span.row = static_cast<LONG>(y + r);
      const BYTE* row = bits + stride * static_cast<size_t>(r);
      if (plain) {
        WriteBitsRow(job, st.rasterOp, planes, span, x, row, bytes, mode);
      } else {
        std::memcpy(scratch, row, static_cast<size_t>(bytes));
        DrawBitsRow(job, span, x, width, scratch, mode);
      }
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
