/*
 * Looks up character widths in a binary font record through a bounds-checked cursor. DevFontOpen
 * reads the header into the cursor and must come first; DevFontGetWidth then tries the header's
 * width table or, for codes outside it, up to three extended tables. The cursor points into the
 * record without copying it, so the record must outlive it. A read beyond the limit yields 0 and
 * clears the valid flag, which stays cleared until the next open or width lookup.
 */
#include "driver/render/DevFont.h"

#include <cstdint>

namespace {

// Header fields of the record.
constexpr DWORD kFlags = 24;
constexpr DWORD kValue25 = 25;
constexpr DWORD kFirstCode = 29;
constexpr DWORD kLastCode = 30;
constexpr DWORD kHeight = 35;
constexpr DWORD kNames = 39;
constexpr DWORD kDefaultWidth = 53;
constexpr DWORD kWidthTable = 57;
constexpr DWORD kHexText = 73;
constexpr DWORD kExtended = 77;

// A width with this bit set counts as no answer in the pair and range tables, and the search moves
// on to the next table.
constexpr WORD kTopBit = 0x8000;

// `count` bytes at the table position + offset, or null (and the cursor
// invalid) when they do not lie within the record.
const BYTE* Bytes(DevFontCursor* c, std::uint64_t offset, std::uint64_t count) {
  // The sums are made in 64 bits so that a large offset from the record cannot wrap round and pass
  // the limit test.
  const std::uint64_t start = std::uint64_t{c->position} + offset;
  if (start + count > c->limit) {
    c->valid = 0;
    return nullptr;
  }
  return c->record + start;
}

BYTE ReadByte(DevFontCursor* c, DWORD offset) {
  const BYTE* p = Bytes(c, offset, 1);
  return p != nullptr ? *p : 0;
}

DWORD ReadDword(DevFontCursor* c, std::uint64_t offset) {
  const BYTE* p = Bytes(c, offset, 4);
  // Built byte by byte, low byte first, because fields may lie at odd offsets.
  return p != nullptr ? DWORD{p[0]} | DWORD{p[1]} << 8 | DWORD{p[2]} << 16 | DWORD{p[3]} << 24 : 0;
}

WORD ReadWordAt(DevFontCursor* c, std::uint64_t offset) {
  const BYTE* p = Bytes(c, offset, 2);
  return p != nullptr ? static_cast<WORD>(p[0] | p[1] << 8) : 0;
}

// The length of the NUL-terminated text at `offset`, or -1 when it does not
// end within the record.
std::int64_t TextLength(const DevFontCursor* c, std::uint64_t offset) {
  // Counts from the start of the record, not from the cursor's position, and leaves the valid flag
  // alone.
  for (std::uint64_t i = offset; i < c->limit; ++i)
    if (c->record[i] == 0) return static_cast<std::int64_t>(i - offset);
  return -1;
}

// Reads hex text into 16 bits: "1F" gives 31, empty text 0, and "12345" keeps its low digits as
// 0x2345. Unterminated text or a non-hex character gives 0xFFFF, the same value as the text
// "FFFF".
WORD ParseHex(const DevFontCursor* c, DWORD offset) {
  const std::int64_t length = TextLength(c, offset);
  if (length < 0) return 0xFFFF;
  WORD value = 0;
  for (std::int64_t i = 0; i < length; ++i) {
    const BYTE ch = c->record[offset + i];
    int digit;
    if (ch >= '0' && ch <= '9') {
      digit = ch - '0';
    } else if (ch >= 'a' && ch <= 'f') {
      digit = ch - 'a' + 10;
    } else if (ch >= 'A' && ch <= 'F') {
      digit = ch - 'A' + 10;
    } else {
      return 0xFFFF;
    }
    value = static_cast<WORD>(value << 4 | digit);
  }
  return value;
}

void ReadNames(DevFontCursor* c) {
  c->name1 = nullptr;
  c->name2 = nullptr;
  const DWORD first = ReadWordAt(c, kNames);
  const std::int64_t firstLength = TextLength(c, first);
  if (firstLength < 0) return;
  // The second name follows the first one's NUL: a 5-byte name at 100 puts it at 106. Both
  // pointers stay null unless both texts end within the record.
  const std::uint64_t second = first + static_cast<std::uint64_t>(firstLength) + 1;
  if (TextLength(c, second) < 0) return;
  c->name1 = reinterpret_cast<const char*>(c->record + first);
  c->name2 = reinterpret_cast<const char*>(c->record + second);
}

// Binary search over 4-byte entries of code and width, which must be sorted by ascending code. An
// empty table makes high -1 and skips the loop.
WORD PairLookup(DevFontCursor* c, WORD code, bool* found) {
  std::int32_t low = 0;
  std::int32_t high = static_cast<std::int32_t>(c->pairCount) - 1;
  while (low <= high && c->valid != 0) {
    const std::int32_t mid = (low + high) / 2;
    const std::uint64_t entry = c->pairStart + std::uint64_t(mid) * 4;
    const WORD entryCode = ReadWordAt(c, entry);
    // A failed read returned 0, which must not be compared as if it were a code.
    if (c->valid == 0) break;
    if (entryCode == code) {
      const WORD width = ReadWordAt(c, entry + 2);
      *found = c->valid != 0;
      return width;
    }
    if (entryCode < code) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  *found = false;
  return kDevFontNoWidth;
}

// Linear search over 6-byte entries of first code, last code and one shared width. The first
// matching range wins, so order matters only where ranges overlap.
WORD RangeTableLookup(DevFontCursor* c, WORD code, bool* found) {
  *found = false;
  for (DWORD i = 0; i < c->rangeCount && c->valid != 0; ++i) {
    const std::uint64_t entry = c->rangeStart + std::uint64_t{i} * 6;
    const WORD first = ReadWordAt(c, entry);
    const WORD last = ReadWordAt(c, entry + 2);
    const WORD width = ReadWordAt(c, entry + 4);
    if (c->valid == 0) break;
    if (first <= code && code <= last) {
      *found = true;
      return width;
    }
  }
  return kDevFontNoWidth;
}

}  // namespace

WORD DevFontReadWord(DevFontCursor* cursor, DWORD offset) {
  if (cursor == nullptr || cursor->record == nullptr) return 0;
  return ReadWordAt(cursor, offset);
}

int DevFontOpen(const BYTE* record, DevFontCursor* cursor, DWORD size) {
  if (record == nullptr || cursor == nullptr || size == 0) return -1;
  DevFontCursor& c = *cursor;
  c = DevFontCursor{};
  c.record = record;
  c.limit = size;
  c.position = 0;
  c.valid = 1;
  c.flags = ReadByte(&c, kFlags);
  c.value25 = ReadWordAt(&c, kValue25);
  c.firstCode = ReadByte(&c, kFirstCode);
  c.lastCode = ReadByte(&c, kLastCode);
  const WORD defaultWidth = ReadWordAt(&c, kDefaultWidth);
  c.defaultWidth = defaultWidth != 0 ? defaultWidth : kDevFontDefaultWidth;
  // Uses the default width after its zero replacement, and may be negative: height 500 with
  // default 600 gives -100.
  c.heightLessDefault = static_cast<INT>(ReadWordAt(&c, kHeight)) - c.defaultWidth;
  c.widthTable = ReadWordAt(&c, kWidthTable);
  ReadNames(&c);
  c.hexValue = ParseHex(&c, ReadWordAt(&c, kHexText));
  c.extended = ReadWordAt(&c, kExtended);
  if (c.extended != 0) {
    const std::uint64_t e = c.extended;
    c.extendedValue = static_cast<WORD>(ReadDword(&c, e));
    // The three table offsets are stored as four bytes, but only the low 16 bits are kept. They
    // count from the start of the record, not from the extended block.
    const WORD r1 = static_cast<WORD>(ReadDword(&c, e + 6));
    const WORD r2 = static_cast<WORD>(ReadDword(&c, e + 10));
    const WORD r3 = static_cast<WORD>(ReadDword(&c, e + 14));
    c.rangeCount = ReadWordAt(&c, r1);
    c.rangeStart = DWORD{r1} + 2;
    c.rangeArrayValue = static_cast<WORD>(ReadDword(&c, r2));
    c.rangeArrayCount = ReadWordAt(&c, std::uint64_t{r2} + 4);
    c.rangeArrayStart = DWORD{r2} + 6;
    c.pairCount = ReadWordAt(&c, r3);
    c.pairStart = DWORD{r3} + 2;
  }
  // Zero means that the arguments were usable. A record too short for some field also gets here,
  // with the valid flag cleared.
  return 0;
}

WORD DevFontRangeLookup(DevFontCursor* c, WORD code) {
  if (c == nullptr || c->record == nullptr) return kDevFontNoWidth;
  for (DWORD i = 0; i < c->rangeArrayCount && c->valid != 0; ++i) {
    const std::uint64_t entry = std::uint64_t{c->rangeArrayStart} + std::uint64_t{i} * 8;
    const WORD first = ReadWordAt(c, entry);
    const WORD last = ReadWordAt(c, entry + 2);
    const DWORD widths = ReadDword(c, entry + 4);
    if (c->valid == 0) break;
    if (first <= code && code <= last) {
      // Each range has its own array of 2-byte widths at an offset in the record: with first
      // 0x100, code 0x103 reads at widths + 6.
      const WORD width = ReadWordAt(c, widths + std::uint64_t(code - first) * 2);
      return c->valid != 0 ? width : kDevFontNoWidth;
    }
  }
  return kDevFontNoWidth;
}

WORD DevFontGetWidth(DevFontCursor* c, WORD code) {
  if (c == nullptr || c->record == nullptr) return kDevFontNoWidth;
  // Starts afresh, so a failed read in an earlier call does not affect this one.
  c->position = 0;
  c->valid = 1;
  if (c->firstCode <= code && code <= c->lastCode) {
    if (c->widthTable == 0) return kDevFontNoWidth;
    // With firstCode 32, code 65 reads at widthTable + 66. A code in this range is settled here
    // and never reaches the extended tables.
    const WORD width = ReadWordAt(c, c->widthTable + std::uint64_t(code - c->firstCode) * 2);
    return c->valid != 0 ? width : kDevFontNoWidth;
  }
  if (c->extended == 0) return kDevFontNoWidth;
  bool found = false;
  WORD width = PairLookup(c, code, &found);
  if (!found || (width & kTopBit) != 0) {
    // The failed search may have cleared the flag, and the next loop would then not run at all.
    c->valid = 1;
    width = RangeTableLookup(c, code, &found);
  }
  if (!found || (width & kTopBit) != 0) {
    c->valid = 1;
    width = DevFontRangeLookup(c, code);
  }
  return width;
}
