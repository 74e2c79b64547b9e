/*
 * Converts interface text between UTF-16 and the ANSI code page, and measures, filters and checks
 * it by its ANSI bytes. Wide text goes through ToAnsi, which allocates a tracked block:
 * UiComToAnsi hands that block to its caller, while the length, removal and check functions free
 * it before they return. Removal and check walk the bytes and ask IsDBCSLeadByte at each character
 * start, so a trail byte is not taken for a character of its own. The folder check reads file
 * attributes and shares no data with the rest.
 */
#include "driver/ui/UiComText.h"

#include <cctype>
#include <cstring>

#include "driver/settings/base/PsMem.h"
#include "platform/files/file_api.h"
#include "platform/text/code_page.h"

namespace {

// Texts converted here are at most this many characters.
constexpr int kMaxChars = 1 << 20;

// A text with no terminator within `limit` gives `limit`, so a caller that needs the whole text
// must still test text[n].
int WideLength(const WCHAR* text, int limit) {
  int n = 0;
  while (n < limit && text[n] != 0) ++n;
  return n;
}

// The ANSI bytes of the first `chars` characters into a new tracked block;
// `exact` refuses characters without a mapping.
char* ToAnsi(const WCHAR* text, int chars, bool exact, int* length) {
  *length = 0;
  // WideCharToMultiByte treats a source length of 0 as an error, so an empty text is answered here
  // with a one-byte block and length 0.
  if (chars == 0) {
    auto* empty = static_cast<char*>(PSMEM_ALLOC(1));
    return empty;
  }
  BOOL usedDefault = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, 0, text, chars, nullptr, 0, nullptr,
                                        exact ? &usedDefault : nullptr);
  if (bytes <= 0 || (exact && usedDefault)) return nullptr;
  auto* ansi = static_cast<char*>(PSMEM_ALLOC(static_cast<std::size_t>(bytes) + 1));
  if (ansi == nullptr) return nullptr;
  // The second pass must write the byte count that sized the block; any other answer frees it and
  // fails.
  if (WideCharToMultiByte(CP_ACP, 0, text, chars, ansi, bytes, nullptr, nullptr) != bytes) {
    PSMEM_FREE(ansi);
    return nullptr;
  }
  ansi[bytes] = 0;
  *length = bytes;
  return ansi;
}

bool InRanges(const UiComByteRange* ranges, BYTE b) {
  if (ranges == nullptr) return true;
  // The list ends only where both bounds are 0, so a range such as {0, 31} is still read.
  for (; ranges->low != 0 || ranges->high != 0; ++ranges) {
    if (b >= ranges->low && b <= ranges->high) return true;
  }
  return false;
}

bool InPairRanges(const UiComPairRange* ranges, WORD pair) {
  if (ranges == nullptr) return true;
  for (; ranges->low != 0 || ranges->high != 0; ++ranges) {
    if (pair >= ranges->low && pair <= ranges->high) return true;
  }
  return false;
}

template <typename T>
bool Listed(const T* list, T value) {
  if (list == nullptr) return false;
  for (; *list != 0; ++list) {
    if (*list == value) return true;
  }
  return false;
}

constexpr WORD kFullWidthSpace = 0x8140;

}  // namespace

BOOL UiComToAnsi(const WCHAR* text, char** ansi, int* length) {
  if (ansi == nullptr) return FALSE;
  *ansi = nullptr;
  if (length != nullptr) *length = 0;
  if (text == nullptr) return FALSE;
  const int chars = WideLength(text, kMaxChars);
  // A text of exactly kMaxChars characters passes, since this index then holds its terminator; a
  // longer one is refused.
  if (text[chars] != 0) return FALSE;
  int bytes = 0;
  char* out = ToAnsi(text, chars, true, &bytes);
  if (out == nullptr) return FALSE;
  *ansi = out;
  if (length != nullptr) *length = bytes;
  return TRUE;
}

BOOL UiComFromAnsi(const char* ansi, WCHAR** text, int* length) {
  if (text == nullptr) return FALSE;
  *text = nullptr;
  if (length != nullptr) *length = 0;
  if (ansi == nullptr) return FALSE;
  // With -1 the terminator is converted and counted too: "abc" gives 4, so none has to be added
  // below.
  const int chars = MultiByteToWideChar(CP_ACP, 0, ansi, -1, nullptr, 0);
  if (chars <= 0 || chars > kMaxChars) return FALSE;
  auto* out = static_cast<WCHAR*>(PSMEM_ALLOC(static_cast<std::size_t>(chars) * sizeof(WCHAR)));
  if (out == nullptr) return FALSE;
  if (MultiByteToWideChar(CP_ACP, 0, ansi, -1, out, chars) != chars) {
    PSMEM_FREE(out);
    return FALSE;
  }
  *text = out;
  if (length != nullptr) *length = chars;
  return TRUE;
}

int UiComAnsiLength(const WCHAR* text) {
  if (text == nullptr) return 0;
  int bytes = 0;
  // The conversion is not exact: a character without a mapping counts by its replacement instead
  // of making the length 0.
  char* ansi = ToAnsi(text, WideLength(text, 33), false, &bytes);
  if (ansi == nullptr) return 0;
  PSMEM_FREE(ansi);
  return bytes;
}

BOOL UiComRemoveChars(WCHAR* text, const WCHAR* characters) {
  if (text == nullptr || characters == nullptr) return FALSE;
  const int chars = WideLength(text, kMaxChars);
  if (text[chars] != 0) return FALSE;
  int bytes = 0;
  char* ansi = ToAnsi(text, chars, false, &bytes);
  if (ansi == nullptr) return FALSE;
  // The single bytes of the listed characters.
  BYTE removed[256] = {};
  for (const WCHAR* c = characters; *c != 0; ++c) {
    char mb[4] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, c, 1, mb, sizeof mb, nullptr, nullptr);
    // A listed character that takes two bytes is left unmarked, so naming one removes nothing.
    if (n == 1) removed[static_cast<BYTE>(mb[0])] = 1;
  }
  int kept = 0;
  for (int i = 0; i < bytes; ++i) {
    const auto b = static_cast<BYTE>(ansi[i]);
    // Both bytes move together and are not looked up in `removed`. `kept` never passes `i`, so the
    // text can be packed in place.
    if (IsDBCSLeadByte(b) && i + 1 < bytes) {
      ansi[kept++] = ansi[i++];
      ansi[kept++] = ansi[i];
    } else if (!removed[b]) {
      ansi[kept++] = ansi[i];
    }
  }
  ansi[kept] = 0;
  // Fewer bytes never give more characters than the text had.
  const int written = kept == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, ansi, kept, text, chars);
  PSMEM_FREE(ansi);
  if (kept != 0 && written <= 0) return FALSE;
  text[written] = 0;
  return TRUE;
}

BOOL UiComCheckText(const WCHAR* text, const UiComByteRange* singleRanges,
                    const BYTE* forbiddenSingles, const UiComPairRange* pairRanges,
                    const WORD* forbiddenPairs, DWORD flags, int maxDecimals) {
  char* ansi = nullptr;
  int length = 0;
  if (!UiComToAnsi(text, &ansi, &length)) return FALSE;
  struct Free {
    char* p;
    ~Free() { PSMEM_FREE(p); }
  } holder{ansi};
  if (length == 0) return (flags & kUiTextEmptyOk) != 0 ? TRUE : FALSE;

  int start = 0;
  // With neither the skip nor the refuse flag, the sign stays in the text and must lie in the
  // single-byte ranges.
  if ((flags & kUiTextSigned) != 0 && (ansi[0] == '+' || ansi[0] == '-')) {
    if ((flags & kUiTextRefuseSign) != 0) return FALSE;
    if ((flags & kUiTextSkipSign) != 0) start = 1;
  }
  // The decimal point: one at most, with at most maxDecimals digits after
  // it; it is then taken out of the text.
  if ((flags & kUiTextDecimal) != 0) {
    char* point = std::strchr(ansi + start, '.');
    if (point != nullptr) {
      if (std::strchr(point + 1, '.') != nullptr) return FALSE;
      const int after = static_cast<int>(std::strlen(point + 1));
      // kUiTextEmptyOk also lifts this limit: "1.25" with maxDecimals 1 fails under 0x40 and
      // passes under 0x240.
      if ((flags & kUiTextEmptyOk) == 0 && after > maxDecimals) return FALSE;
      // The extra byte moved is the terminator. "1.25" becomes "125" with length 3, so the ranges
      // need not contain the point.
      std::memmove(point, point + 1, static_cast<std::size_t>(after) + 1);
      --length;
    }
  }
  bool onlyBlanks = true;
  for (int i = start; i < length; ++i) {
    const auto b = static_cast<BYTE>(ansi[i]);
    if (IsDBCSLeadByte(b)) {
      if (i + 1 >= length) return FALSE;  // a lead byte without its trail byte
      const WORD pair = static_cast<WORD>(b << 8 | static_cast<BYTE>(ansi[i + 1]));
      ++i;
      if (!InPairRanges(pairRanges, pair) || Listed(forbiddenPairs, pair)) return FALSE;
      if (pair != kFullWidthSpace) onlyBlanks = false;
    } else {
      if (!InRanges(singleRanges, b) || Listed(forbiddenSingles, b)) return FALSE;
      if (!std::isspace(b)) onlyBlanks = false;
    }
  }
  if ((flags & kUiTextNotBlank) != 0 && onlyBlanks) return FALSE;
  return TRUE;
}

BOOL UiComIsValidFolder(const WCHAR* path) {
  if (path == nullptr || path[0] == 0) return FALSE;
  const DWORD attributes = GetFileAttributesW(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
