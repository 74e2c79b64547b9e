#include "driver/job/PjlLine.h"

#include <array>
#include <cstdint>
#include <string>

#include "driver/common/ComSettings.h"
#include "driver/common/RenderServices.h"
#include "platform/text/code_page.h"

namespace {

// A line holds at most this many values.
constexpr std::size_t kMaxValues = 8;

bool IsHighSurrogate(WCHAR c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(WCHAR c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters no value may carry: C0 controls (CR, LF and ESC among them),
// DEL, C1 controls and the quotation mark.
bool IsBarredChar(WCHAR c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == u'"'; }
// Bytes that may stand outside a double-byte pair only where the format
// puts them.
bool IsBarredByte(BYTE b) { return b < 0x20 || b == 0x7F || b == '"'; }

// The barred single bytes of an ANSI text in order, pairs skipped, into
// `out` (room for `capacity`); their count, or -1 when a lead byte lacks its
// trail byte or `out` is too small.
int BarredBytes(const char* bytes, int n, BYTE* out, int capacity) {
  int count = 0;
  for (int i = 0; i < n; ++i) {
    const auto b = static_cast<BYTE>(bytes[i]);
    if (IsDBCSLeadByte(b)) {
      if (i + 1 >= n || bytes[i + 1] == 0) return -1;
      ++i;
      continue;
    }
    if (!IsBarredByte(b)) continue;
    if (count >= capacity) return -1;
    out[count++] = b;
  }
  return count;
}

// The ANSI length of one character (one or two UTF-16 units) when its ANSI
// form holds no barred byte outside a pair; 0 when it does or does not
// convert.
int SafeAnsiBytes(const WCHAR* c, int units) {
  char bytes[8];
  const int n = WideCharToMultiByte(CP_ACP, 0, c, units, bytes, sizeof bytes, nullptr, nullptr);
  if (n <= 0) return 0;
  BYTE barred[1];
  return BarredBytes(bytes, n, barred, 0) == 0 ? n : 0;
}

int AnsiLength(const WCHAR* text, int units) {
  if (units == 0) return 0;
  return WideCharToMultiByte(CP_ACP, 0, text, units, nullptr, 0, nullptr, nullptr);
}

int Decimal(LONG value, WCHAR* out) {
  std::int64_t v = value;
  WCHAR digits[12];
  int n = 0;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    digits[n++] = static_cast<WCHAR>(u'0' + v % 10);
    v /= 10;
  } while (v != 0);
  int length = 0;
  if (negative) out[length++] = u'-';
  while (n > 0) out[length++] = digits[--n];
  return length;
}

// One piece of a parsed format: a literal run, or a value slot.
struct Piece {
  const WCHAR* literal;  // null for a slot
  int length;            // literal units
  std::size_t value;     // slot: index of its value
};

}  // namespace

int PjlCleanText(const WCHAR* text, WCHAR* out, int capacity, int maxBytes) {
  if (out == nullptr || capacity <= 0) return 0;
  out[0] = 0;
  if (text == nullptr) return 0;
  int length = 0;
  int bytes = 0;
  for (std::size_t i = 0; text[i] != 0;) {
    int units = 1;
    if (IsHighSurrogate(text[i])) {
      if (!IsLowSurrogate(text[i + 1])) {
        ++i;  // unpaired: dropped
        continue;
      }
      units = 2;
    } else if (IsLowSurrogate(text[i]) || IsBarredChar(text[i])) {
      ++i;
      continue;
    }
    const int n = SafeAnsiBytes(text + i, units);
    if (n > 0) {
      if (bytes + n > maxBytes || length + units > capacity - 1) break;
      for (int k = 0; k < units; ++k) out[length++] = text[i + k];
      bytes += n;
    }
    i += static_cast<std::size_t>(units);
  }
  out[length] = 0;
  return bytes;
}

int PjlWriteText(RmPdev* pdev, PjlOutput output, const char* line) {
  if (pdev == nullptr || line == nullptr) return 0;
  if (output == PjlOutput::kSecond)
    OutWriteStringSecond(pdev, line);
  else
    OutWriteString(pdev, line);
  return 1;
}

int PjlWriteLine(RmPdev* pdev, PjlOutput output, int bufferBytes, const WCHAR* format,
                 std::initializer_list<PjlValue> values) {
  if (pdev == nullptr || format == nullptr || bufferBytes < 1 || bufferBytes > kPjlMaxLineBytes ||
      values.size() > kMaxValues) {
    return 0;
  }
  const PjlValue* value = values.begin();
  const int budget = bufferBytes - 1;  // the terminator's byte

  // Parse the format; its literal text alone must fit.
  std::array<Piece, 2 * kMaxValues + 1> pieces{};
  std::size_t pieceCount = 0;
  std::size_t slots = 0;
  std::array<BYTE, kPjlMaxLineBytes> expectedBarred{};
  int expectedBarredCount = 0;
  int fixedBytes = 0;
  for (const WCHAR* p = format; *p != 0;) {
    if (pieceCount == pieces.size()) return 0;
    if (*p == u'%' && (p[1] == u'd' || p[1] == u's')) {
      if (slots == values.size() || value[slots].isText() != (p[1] == u's')) return 0;
      pieces[pieceCount++] = {nullptr, 0, slots++};
      p += 2;
      continue;
    }
    const WCHAR* start = p;
    if (*p == u'%') {
      if (p[1] != u'%') return 0;
      ++start;  // "%%" is the literal "%"
      p += 2;
    } else {
      while (*p != 0 && *p != u'%') ++p;
    }
    const int units = static_cast<int>(p - start);
    for (int k = 0; k < units; ++k) {
      if (start[k] < 0x80 && IsBarredByte(static_cast<BYTE>(start[k]))) {
        if (expectedBarredCount == kPjlMaxLineBytes) return 0;
        expectedBarred[expectedBarredCount++] = static_cast<BYTE>(start[k]);
      }
    }
    fixedBytes += AnsiLength(start, units);
    if (fixedBytes > budget) return 0;
    pieces[pieceCount++] = {start, units, 0};
  }
  if (slots != values.size()) return 0;

  // Numbers, and the cleaned texts at full length.
  std::array<std::array<WCHAR, kPjlMaxLineBytes>, kMaxValues> texts;
  std::array<int, kMaxValues> textBytes{};
  std::array<std::u16string, kMaxValues> wideOfAnsi;
  std::array<const WCHAR*, kMaxValues> source{};
  int total = fixedBytes;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!value[i].isText()) {
      const int digits = Decimal(value[i].number(), texts[i].data());
      texts[i][static_cast<std::size_t>(digits)] = 0;
      total += digits;
      continue;
    }
    source[i] = value[i].wide();
    if (value[i].ansi() != nullptr) {
      wideOfAnsi[i] = platform::to_wide(value[i].ansi());
      source[i] = wideOfAnsi[i].c_str();
    }
    textBytes[i] = PjlCleanText(source[i], texts[i].data(), kPjlMaxLineBytes, kPjlMaxLineBytes);
    total += textBytes[i];
  }
  // Cut the texts, the last first, at character boundaries.
  for (std::size_t i = values.size(); i-- > 0 && total > budget;) {
    if (!value[i].isText() || textBytes[i] == 0) continue;
    const int excess = total - budget;
    const int allowed = textBytes[i] > excess ? textBytes[i] - excess : 0;
    const int kept = PjlCleanText(source[i], texts[i].data(), kPjlMaxLineBytes, allowed);
    total -= textBytes[i] - kept;
    textBytes[i] = kept;
  }
  if (total > budget) return 0;

  // The line in UTF-16: never more units than its ANSI form has bytes.
  std::array<WCHAR, kPjlMaxLineBytes> line;
  int length = 0;
  for (std::size_t k = 0; k < pieceCount; ++k) {
    const Piece& piece = pieces[k];
    const WCHAR* from = piece.literal != nullptr ? piece.literal : texts[piece.value].data();
    int units = piece.length;
    if (piece.literal == nullptr) {
      units = 0;
      while (from[units] != 0) ++units;
    }
    if (length + units >= kPjlMaxLineBytes) return 0;
    for (int u = 0; u < units; ++u) line[length++] = from[u];
  }
  line[length] = 0;

  std::array<char, kPjlMaxLineBytes> ansi;
  if (ComToAnsi(line.data(), ansi.data(), bufferBytes) == 0) return 0;
  // Check the converted bytes again: the barred bytes outside pairs must be
  // exactly the format's own.
  int bytes = 0;
  while (bytes < bufferBytes && ansi[bytes] != 0) ++bytes;
  if (bytes == bufferBytes) return 0;
  std::array<BYTE, kPjlMaxLineBytes> barred;
  const int barredCount = BarredBytes(ansi.data(), bytes, barred.data(), kPjlMaxLineBytes);
  if (barredCount != expectedBarredCount) return 0;
  for (int k = 0; k < barredCount; ++k) {
    if (barred[k] != expectedBarred[k]) return 0;
  }
  return PjlWriteText(pdev, output, ansi.data());
}
