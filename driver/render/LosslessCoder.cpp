#include "driver/render/LosslessCoder.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "driver/render/LosslessCodes.h"
#include "driver/settings/base/PsMem.h"

using lossless_codes::Code;

namespace {

// Each row buffer holds 8 bytes before the row and 12 after it, so that
// every neighbour of a pixel in the row, and of the position just past it,
// lies inside the buffer.
constexpr int kRowLead = 8;
constexpr int kRowSlack = 20;
constexpr int kMaxRowBuffer = 65535;
constexpr int kReferenceCount = 5;

// Codes into a caller's output buffer; the bits of an unfinished byte wait
// in `pendingBits` (right-aligned, `pendingCount` of them) between calls.
struct BitWriter {
  std::uint16_t pendingCount;
  std::uint16_t pendingBits;
  int mode;  // code-table mode of the commands, 0 or 1
  BYTE* output;
  DWORD capacity;
  DWORD written;

  void begin(BYTE* out, DWORD room) {
    output = out;
    // A call answers its byte count as an int.
    capacity = room > INT_MAX ? DWORD{INT_MAX} : room;
    written = 0;
  }

  // Appends a code below the pending bits; false when a complete byte finds
  // the output full (the byte is not written).
  bool put(Code code) {
    std::uint32_t bits = (std::uint32_t{pendingBits} << code.bits) | code.code;
    unsigned count = pendingCount + code.bits;
    while (count >= 8) {
      count -= 8;
      if (written >= capacity) return false;
      output[written++] = static_cast<BYTE>(bits >> count);
    }
    pendingBits = static_cast<std::uint16_t>(bits & ((1u << count) - 1));
    pendingCount = static_cast<std::uint16_t>(count);
    return true;
  }

  // Fills the last byte with 1 bits.
  bool pad() {
    if (pendingCount == 0) return true;
    const auto n = static_cast<std::uint8_t>(8 - pendingCount);
    return put(Code{(1u << n) - 1, n});
  }
};

}  // namespace

struct LosslessCoder {
  int status;  // 1 working, 0 all rows done, -4 failed
  int maxRows;
  int rowsDone;
  int width;
  int rowBytes;       // width, or width x 4 for 24 and 32 bits
  int bytesPerPixel;  // of the caller's rows: 1, 3 or 4
  BYTE fill;
  BYTE* previous;  // rowBytes + 20 bytes each, the row kRowLead bytes in
  BYTE* current;
  BitWriter bits;
  std::uint64_t runLength;  // pending run R, 0 for none
  int runIndex;             // j, 1..5
  int shift;                // h, 0 or 1
  BYTE references[kReferenceCount];
};

namespace {

constexpr int kStatusWorking = 1;
constexpr int kStatusDone = 0;
constexpr int kStatusFailed = -4;

bool PutCommand(LosslessCoder* c, int command) {
  return c->bits.put(lossless_codes::kCommands[c->bits.mode][command]);
}

bool PutLength(LosslessCoder* c, int length) {
  if (length < lossless_codes::kShortRunLimit)
    return c->bits.put(lossless_codes::kShortRuns[length]);
  const lossless_codes::LengthClass& k = lossless_codes::kLongRuns;
  return c->bits.put(Code{(k.prefix.code << k.extra) | static_cast<std::uint32_t>(length - k.base),
                          static_cast<std::uint8_t>(k.prefix.bits + k.extra)});
}

// Writes the pending run: its command and a length of at most 17057, then
// command 1 and the next piece while any remains. The reference moves to
// the front of the list. The command written first.
bool WriteRun(LosslessCoder* c, int* command) {
  *command = c->runIndex - c->shift;
  std::uint64_t remaining = c->runLength;
  int piece =
      remaining > lossless_codes::kMaxRun ? lossless_codes::kMaxRun : static_cast<int>(remaining);
  if (!PutCommand(c, *command) || !PutLength(c, piece)) return false;
  const BYTE kind = c->references[c->runIndex - 1];
  std::memmove(c->references + 1, c->references, static_cast<std::size_t>(c->runIndex - 1));
  c->references[0] = kind;
  remaining -= static_cast<std::uint64_t>(piece);
  while (remaining > 0) {
    piece =
        remaining > lossless_codes::kMaxRun ? lossless_codes::kMaxRun : static_cast<int>(remaining);
    if (!PutCommand(c, 1) || !PutLength(c, piece)) return false;
    remaining -= static_cast<std::uint64_t>(piece);
  }
  c->shift = c->runLength % lossless_codes::kMaxRun != 0 ? 1 : 0;
  c->runLength = 0;
  return true;
}

// Pixels are compared as units of U bytes: one byte, or the four bytes of a
// 24-bit pixel with its fill byte.
template <int U>
struct Units {
  static bool same(const BYTE* a, const BYTE* b) {
    if constexpr (U == 1) {
      return *a == *b;
    } else {
      std::uint32_t x, y;
      std::memcpy(&x, a, 4);
      std::memcpy(&y, b, 4);
      return x == y;
    }
  }
};

// The predicted pixel of reference kind `kind` for the pixel at `x`.
template <int U>
const BYTE* Reference(const BYTE* cur, const BYTE* prev, int kind, int x) {
  switch (kind) {
    case 0:
      return cur + (x - 1) * U;
    case 1:
      return prev + (x - 1) * U;
    case 2:
      return prev + x * U;
    case 3:
      return prev + (x + 1) * U;
    default:
      return U == 1 ? cur + (x - 8) : prev + (x + 2) * U;
  }
}

// Pixels from `x` on that equal their prediction; the sentinel past the row
// end stops every reference there.
template <int U>
int MatchLength(const BYTE* cur, const BYTE* prev, int kind, int x) {
  const BYTE* ref = Reference<U>(cur, prev, kind, x);
  const BYTE* at = cur + x * U;
  int n = 0;
  while (Units<U>::same(at, ref)) {
    at += U;
    ref += U;
    ++n;
  }
  return n;
}

template <int U>
bool WriteLiteral(LosslessCoder* c, const BYTE* cur, int x) {
  if (!PutCommand(c, lossless_codes::kCommandLiteral)) return false;
  const BYTE* pixel = cur + x * U;
  const BYTE* left = pixel - U;
  const int channels = U == 1 ? 1 : 3;
  for (int i = 0; i < channels; ++i) {
    const int d = int{pixel[i]} - int{left[i]};
    if (!c->bits.put(lossless_codes::kDifferences[d + lossless_codes::kDifferenceOffset]))
      return false;
  }
  return true;
}

// The row loop; false when the output is full.
template <int U>
bool CodeRow(LosslessCoder* c, int* modeCounter) {
  const BYTE* cur = c->current + kRowLead;
  const BYTE* prev = c->previous + kRowLead;
  const int width = c->width;
  int& n = *modeCounter;
  int x = 0;
  int command = 0;
  if (c->runLength > 0) {
    const int more = MatchLength<U>(cur, prev, c->references[c->runIndex - 1], 0);
    c->runLength += static_cast<std::uint64_t>(more);
    if (more >= width) return true;
    if (!WriteRun(c, &command)) return false;
    if (command == 1) n = 1;
    x = more;
  }
  while (x < width) {
    int best = 0, index = 0;
    for (int i = 1; i <= kReferenceCount; ++i) {
      const int length = MatchLength<U>(cur, prev, c->references[i - 1], x);
      if (length > best) {
        best = length;
        index = i;
      }
    }
    if (best == 0) {
      if (!WriteLiteral<U>(c, cur, x)) return false;
      c->shift = 0;
      --n;
      ++x;
      continue;
    }
    c->runLength = static_cast<std::uint64_t>(best);
    c->runIndex = index;
    x += best;
    if (x >= width) return true;  // the run may go on in the next row
    if (!WriteRun(c, &command)) return false;
    if (command == 1) ++n;
  }
  return true;
}

int Fail(LosslessCoder* c) {
  c->status = kStatusFailed;
  return -1;
}

}  // namespace

LosslessCoder* LosslessCoderCreate(int width, int maxRows, int bitsPerPixel) {
  int unit = 0, bytesPerPixel = 0;
  switch (bitsPerPixel) {
    case 8:
      unit = bytesPerPixel = 1;
      break;
    case 24:
      unit = 4;
      bytesPerPixel = 3;
      break;
    case 32:
      unit = bytesPerPixel = 4;
      break;
    default:
      return nullptr;
  }
  if (width < 1 || maxRows < 0) return nullptr;
  const std::int64_t rowBytes = std::int64_t{width} * unit;
  if (rowBytes + kRowSlack > kMaxRowBuffer) return nullptr;
  const auto bufferBytes = static_cast<std::size_t>(rowBytes + kRowSlack);
  auto* block = static_cast<BYTE*>(PSMEM_ALLOC(sizeof(LosslessCoder) + 2 * bufferBytes));
  if (block == nullptr) return nullptr;
  auto* c = new (block) LosslessCoder{};
  c->status = kStatusWorking;
  c->maxRows = maxRows;
  c->width = width;
  c->rowBytes = static_cast<int>(rowBytes);
  c->bytesPerPixel = bytesPerPixel;
  c->fill = unit == 1 ? 0x00 : 0xFF;
  c->previous = block + sizeof(LosslessCoder);
  c->current = c->previous + bufferBytes;
  std::memset(c->previous, c->fill, 2 * bufferBytes);
  c->runIndex = 1;
  c->shift = 0;
  const BYTE initial[kReferenceCount] = {0, 2, 1, 3, 4};
  std::memcpy(c->references, initial, sizeof initial);
  return c;
}

int LosslessCoderEncodeRow(LosslessCoder* c, const BYTE* row, BYTE* output, DWORD capacity) {
  if (c == nullptr || c->status <= 0) return -1;
  if (c->maxRows > 0 && c->rowsDone >= c->maxRows) {
    c->status = kStatusDone;
    return -1;
  }
  if (row == nullptr || output == nullptr) return Fail(c);
  c->bits.begin(output, capacity);

  // The row into its buffer; 24-bit pixels become 4-byte units with the fill
  // as their fourth byte.
  BYTE* cur = c->current + kRowLead;
  BYTE* prev = c->previous + kRowLead;
  const int width = c->width;
  if (c->bytesPerPixel == 1) {
    std::memcpy(cur, row, static_cast<std::size_t>(width));
  } else {
    for (int x = 0; x < width; ++x) {
      cur[4 * x] = row[0];
      cur[4 * x + 1] = row[1];
      cur[4 * x + 2] = row[2];
      cur[4 * x + 3] = c->fill;
      row += c->bytesPerPixel;
    }
  }
  const int unit = c->bytesPerPixel == 1 ? 1 : 4;
  const int end = c->rowBytes;
  std::memset(prev + end, c->fill, kRowSlack - kRowLead);
  std::memset(cur + end, c->fill, kRowSlack - kRowLead);
  // A sentinel past the row end that no reference there can equal.
  BYTE sentinel = static_cast<BYTE>(c->fill + 1);
  while (sentinel == cur[end - unit] || sentinel == prev[end - unit] || sentinel == cur[end - 8])
    sentinel = static_cast<BYTE>((sentinel + 1) % 255);
  cur[end] = sentinel;

  int modeCounter = 0;
  const bool coded = unit == 1 ? CodeRow<1>(c, &modeCounter) : CodeRow<4>(c, &modeCounter);
  if (!coded) return Fail(c);
  if ((modeCounter <= -8 && c->bits.mode == 0) || (modeCounter >= 8 && c->bits.mode == 1)) {
    c->bits.mode = 1 - c->bits.mode;
    if (!PutCommand(c, lossless_codes::kCommandControl) ||
        !c->bits.put(lossless_codes::kSwitchMode))
      return Fail(c);
  }
  ++c->rowsDone;
  BYTE* swap = c->previous;
  c->previous = c->current;
  c->current = swap;
  return static_cast<int>(c->bits.written);
}

int LosslessCoderFinish(LosslessCoder* c, BYTE* output, DWORD capacity) {
  if (c == nullptr) return -1;
  int answer = -1;
  if (output != nullptr && c->status >= 0) {
    c->bits.begin(output, capacity);
    int command = 0;
    const bool done = (c->runLength == 0 || WriteRun(c, &command)) &&
                      PutCommand(c, lossless_codes::kCommandControl) &&
                      c->bits.put(lossless_codes::kEndOfImage) && c->bits.pad();
    if (done) answer = static_cast<int>(c->bits.written);
  }
  c->~LosslessCoder();
  PSMEM_FREE(c);
  return answer;
}
