#include "driver/job/PjlLine.h"

#include <array>
#include <cstdint>
#include <cstring>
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

// A format split into its pieces, with the bytes its literal text takes and
// the barred bytes it holds itself, in order.
struct Format {
  std::array<Piece, 2 * kMaxValues + 1> pieces{};
  std::size_t pieceCount = 0;
  int fixedBytes = 0;
  std::array<BYTE, kPjlMaxLineBytes> barred{};
  int barredCount = 0;
};

// Splits `format`; false when a slot does not match its value, a value has
// no slot, a percent sign starts no known conversion or the literal text
// alone passes `budget` bytes.
bool ParseFormat(const WCHAR* format, const PjlValue* values, std::size_t valueCount, int budget,
                 Format* out) {
  std::size_t slots = 0;
  for (const WCHAR* p = format; *p != 0;) {
    if (out->pieceCount == out->pieces.size()) return false;
    if (*p == u'%' && (p[1] == u'd' || p[1] == u's')) {
      if (slots == valueCount || values[slots].isText() != (p[1] == u's')) return false;
      out->pieces[out->pieceCount++] = {nullptr, 0, slots++};
      p += 2;
      continue;
    }
    const WCHAR* start = p;
    if (*p == u'%') {
      if (p[1] != u'%') return false;
      ++start;  // "%%" is the literal "%"
      p += 2;
    } else {
      while (*p != 0 && *p != u'%') ++p;
    }
    const int units = static_cast<int>(p - start);
    for (int k = 0; k < units; ++k) {
      if (start[k] >= 0x80 || !IsBarredByte(static_cast<BYTE>(start[k]))) continue;
      if (out->barredCount == kPjlMaxLineBytes) return false;
      out->barred[static_cast<std::size_t>(out->barredCount++)] = static_cast<BYTE>(start[k]);
    }
    out->fixedBytes += AnsiLength(start, units);
    if (out->fixedBytes > budget) return false;
    out->pieces[out->pieceCount++] = {start, units, 0};
  }
  return slots == valueCount;
}

// The values as the line inserts them: numbers in decimal, texts cleaned
// and cut, the last first, until the line fits `budget` bytes.
struct Values {
  std::array<std::array<WCHAR, kPjlMaxLineBytes>, kMaxValues> text;
  std::array<int, kMaxValues> bytes{};
  std::array<std::u16string, kMaxValues> wideOfAnsi;
  std::array<const WCHAR*, kMaxValues> source{};
};

bool PrepareValues(const PjlValue* values, std::size_t count, int fixedBytes, int budget,
                   Values* out) {
  int total = fixedBytes;
  for (std::size_t i = 0; i < count; ++i) {
    if (!values[i].isText()) {
      const int digits = Decimal(values[i].number(), out->text[i].data());
      out->text[i][static_cast<std::size_t>(digits)] = 0;
      total += digits;
      continue;
    }
    out->source[i] = values[i].wide();
    if (values[i].ansi() != nullptr) {
      out->wideOfAnsi[i] = platform::to_wide(values[i].ansi());
      out->source[i] = out->wideOfAnsi[i].c_str();
    }
    out->bytes[i] =
        PjlCleanText(out->source[i], out->text[i].data(), kPjlMaxLineBytes, kPjlMaxLineBytes);
    total += out->bytes[i];
  }
  for (std::size_t i = count; i-- > 0 && total > budget;) {
    if (!values[i].isText() || out->bytes[i] == 0) continue;
    const int excess = total - budget;
    const int allowed = out->bytes[i] > excess ? out->bytes[i] - excess : 0;
    const int kept = PjlCleanText(out->source[i], out->text[i].data(), kPjlMaxLineBytes, allowed);
    total -= out->bytes[i] - kept;
    out->bytes[i] = kept;
  }
  return total <= budget;
}

// Joins the pieces into `line` (kPjlMaxLineBytes units); false when it would
// not fit.
bool Assemble(const Format& format, const Values& values, WCHAR* line) {
  int length = 0;
  for (std::size_t k = 0; k < format.pieceCount; ++k) {
    const Piece& piece = format.pieces[k];
    const WCHAR* from = piece.literal != nullptr ? piece.literal : values.text[piece.value].data();
    int units = piece.length;
    if (piece.literal == nullptr) {
      units = 0;
      while (from[units] != 0) ++units;
    }
    if (length + units >= kPjlMaxLineBytes) return false;
    for (int u = 0; u < units; ++u) line[length++] = from[u];
  }
  line[length] = 0;
  return true;
}

// The converted line holds, outside double-byte pairs, exactly the barred
// bytes its format holds, and its terminator within `bufferBytes`.
bool CheckConverted(const char* ansi, int bufferBytes, const Format& format) {
  int bytes = 0;
  while (bytes < bufferBytes && ansi[bytes] != 0) ++bytes;
  if (bytes == bufferBytes) return false;
  std::array<BYTE, kPjlMaxLineBytes> barred;
  const int count = BarredBytes(ansi, bytes, barred.data(), kPjlMaxLineBytes);
  if (count != format.barredCount) return false;
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
    if (barred[k] != format.barred[k]) return false;
  }
  return true;
}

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

void PjlWipe(void* bytes, std::size_t size) {
  if (bytes != nullptr && size != 0) explicit_bzero(bytes, size);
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
  const int budget = bufferBytes - 1;  // the terminator's byte
  Format parsed;
  if (!ParseFormat(format, values.begin(), values.size(), budget, &parsed)) return 0;
  Values prepared;
  std::array<WCHAR, kPjlMaxLineBytes> line;
  std::array<char, kPjlMaxLineBytes> ansi;
  // A line that carries a secret leaves no copy of it behind.
  struct Wiper {
    bool on;
    Values& values;
    std::array<WCHAR, kPjlMaxLineBytes>& line;
    std::array<char, kPjlMaxLineBytes>& ansi;
    ~Wiper() {
      if (!on) return;
      for (auto& text : values.text) PjlWipe(text.data(), sizeof text);
      PjlWipe(line.data(), sizeof line);
      PjlWipe(ansi.data(), sizeof ansi);
    }
  } wiper{false, prepared, line, ansi};
  for (const PjlValue& v : values) wiper.on = wiper.on || v.secret();
  if (!PrepareValues(values.begin(), values.size(), parsed.fixedBytes, budget, &prepared)) return 0;
  if (!Assemble(parsed, prepared, line.data())) return 0;
  if (ComToAnsi(line.data(), ansi.data(), bufferBytes) == 0) return 0;
  if (!CheckConverted(ansi.data(), bufferBytes, parsed)) return 0;
  return PjlWriteText(pdev, output, ansi.data());
}
