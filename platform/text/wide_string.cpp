/*
 * Implements the null-tolerant UTF-16 string calls, case folding and the UTF-8 conversions. The
 * string functions turn pointers into views through `view`, where null reads as empty, and the
 * bounded copies share one helper. Both UTF-8 directions run through one decoder and one encoder.
 * A flag there chooses between replacing unreadable bytes and carrying them through.
 */
#include "platform/text/wide_string.h"

#include <climits>

namespace {

// Copies src into dst of cch units; answers true when all of src fitted.
bool copy_bounded(LPWSTR dst, std::size_t cch, std::u16string_view src) {
  // cch must be at least 1, or cch - 1 wraps; callers check this. With cch 3, "abc" is cut to "ab"
  // plus the terminator and the answer is false.
  std::size_t n = src.size() < cch ? src.size() : cch - 1;
  src.copy(dst, n);
  dst[n] = 0;
  return n == src.size();
}

template <typename Ch>
LONG parse_decimal(const Ch* s) {
  if (s == nullptr) return 0;
  while (*s == ' ' || (*s >= 9 && *s <= 13)) ++s;
  bool negative = false;
  if (*s == '-' || *s == '+') negative = (*s++ == '-');
  long long v = 0;
  for (; *s >= '0' && *s <= '9'; ++s) {
    v = v * 10 + (*s - '0');
    // Holding v at 2147483648 keeps long inputs from overflowing and still lets "-2147483648"
    // through exactly. A positive value at that limit drops to INT_MAX below.
    if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT_MAX) v = INT_MAX;
  return static_cast<LONG>(v);
}

}  // namespace

int lstrlenW(LPCWSTR s) { return static_cast<int>(platform::view(s).size()); }

int lstrlenA(LPCSTR s) {
  return s == nullptr ? 0 : static_cast<int>(std::char_traits<char>::length(s));
}

// n includes the terminator, and a longer source is cut without any sign of it in the result.
LPWSTR lstrcpynW(LPWSTR dst, LPCWSTR src, int n) {
  if (dst == nullptr || n <= 0) return nullptr;
  copy_bounded(dst, static_cast<std::size_t>(n), platform::view(src));
  return dst;
}

LPWSTR lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (dst == nullptr) return nullptr;
  std::u16string_view s = platform::view(src);
  // No bound is known here: dst needs room for the source plus a terminator, and the two must not
  // overlap.
  s.copy(dst, s.size());
  dst[s.size()] = 0;
  return dst;
}

LPWSTR lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (dst == nullptr) return nullptr;
  lstrcpyW(dst + lstrlenW(dst), src);
  return dst;
}

// Orders by UTF-16 code unit, not by any locale.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  int c = platform::view(a).compare(platform::view(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  return platform::compare_no_case(platform::view(a), platform::view(b));
}

HRESULT StringCchCopyW(LPWSTR dst, std::size_t cch, LPCWSTR src) {
  if (dst == nullptr || cch == 0) return STRSAFE_E_INVALID_PARAMETER;
  return copy_bounded(dst, cch, platform::view(src)) ? S_OK : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchCatW(LPWSTR dst, std::size_t cch, LPCWSTR src) {
  if (dst == nullptr || cch == 0) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t used = 0;
  while (used < cch && dst[used] != 0) ++used;
  // No terminator within cch units means dst is not a string of that size. Leaving here also keeps
  // the remaining size at 1 or more for the copy.
  if (used == cch) return STRSAFE_E_INVALID_PARAMETER;
  return copy_bounded(dst + used, cch - used, platform::view(src)) ? S_OK
                                                                   : STRSAFE_E_INSUFFICIENT_BUFFER;
}

HRESULT StringCchLengthW(LPCWSTR s, std::size_t max, std::size_t* length) {
  if (s == nullptr) return STRSAFE_E_INVALID_PARAMETER;
  std::size_t n = 0;
  while (n < max && s[n] != 0) ++n;
  // max counts the terminator, so "abc" passes with 4 but fails with 3, and a failure stores 0.
  if (length != nullptr) *length = n < max ? n : 0;
  return n < max ? S_OK : STRSAFE_E_INVALID_PARAMETER;
}

int _wtoi(LPCWSTR s) { return parse_decimal(s); }

LONG _wtol(LPCWSTR s) { return parse_decimal(s); }

namespace platform {

char16_t fold_case(char16_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c;
  // Covers Latin-1, Greek and Cyrillic capitals that lie 32 below their small letters. D7 is the
  // multiplication sign and 3A2 is unassigned, so both stay as they are.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
      (c >= 0x410 && c <= 0x42F))
    return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
  return c;
}

int compare_no_case(std::u16string_view a, std::u16string_view b) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = fold_case(a[i]);
    char16_t y = fold_case(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool equal_no_case(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so different sizes can never be equal.
  return a.size() == b.size() && compare_no_case(a, b) == 0;
}

namespace {

// The lone surrogates that carry a byte UTF-8 cannot read.
constexpr char16_t kByteCarrier = 0xDC00;

std::u16string from_utf8(std::string_view s, bool* malformed, bool carry_bytes) {
  if (malformed != nullptr) *malformed = false;
  std::u16string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    char32_t cp = 0xFFFD;
    std::size_t len = 1;
    // 9 marks a byte that cannot start a sequence: a continuation byte, C0, C1 or anything above
    // F4.
    std::size_t need = b < 0x80                   ? 0
                       : (b >= 0xC2 && b <= 0xDF) ? 1
                       : (b >= 0xE0 && b <= 0xEF) ? 2
                       : (b >= 0xF0 && b <= 0xF4) ? 3
                                                  : 9;
    if (need == 0) {
      cp = b;
    } else if (need <= 3) {
      // The mask keeps the payload bits of the lead byte. For C3 A9 that is 3, then 3 << 6 | 29
      // (hex) gives E9.
      char32_t v = b & (0x3F >> need);
      bool ok = true;
      for (std::size_t k = 1; ok && k <= need; ++k) {
        // Past the end a 0 stands in; it fails the continuation test, so a cut sequence is
        // rejected.
        unsigned char t = i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0;
        ok = (t & 0xC0) == 0x80;
        v = (v << 6) | (t & 0x3F);
      }
      // Refuses overlong forms: E0 80 80 would give 0, below the 0x800 that three bytes must
      // reach.
      bool shortest = (need == 1 && v >= 0x80) || (need == 2 && v >= 0x800) ||
                      (need == 3 && v >= 0x10000 && v <= 0x10FFFF);
      if (ok && shortest && !(v >= 0xD800 && v <= 0xDFFF)) {
        cp = v;
        len = need + 1;
      }
    }
    // A length of 1 tells a failure from a real U+FFFD, which takes three bytes. Only the first
    // byte is consumed, so C3 41 still yields the "A".
    if (cp == 0xFFFD && len == 1 && malformed != nullptr) *malformed = true;
    if (cp == 0xFFFD && len == 1 && carry_bytes) cp = kByteCarrier + b;
    if (cp >= 0x10000) {
      // U+1F600 leaves F600, which splits into D83D and DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string to_utf8(std::u16string_view s, bool* malformed, bool carry_bytes) {
  if (malformed != nullptr) *malformed = false;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // Pairs are tested before carried bytes, because the low half of a pair can itself lie in
    // DC80-DCFF.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (carry_bytes && cp >= kByteCarrier + 0x80 && cp <= kByteCarrier + 0xFF) {
      // Restores the byte, DCFF back to FF, and does not count it as malformed.
      out.push_back(static_cast<char>(cp - kByteCarrier));
      continue;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
      if (malformed != nullptr) *malformed = true;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view s, bool* malformed) {
  return from_utf8(s, malformed, false);
}

std::string utf16_to_utf8(std::u16string_view s, bool* malformed) {
  return to_utf8(s, malformed, false);
}

// Unreadable bytes survive as lone surrogates, so `name_to_utf8` gives back the exact original
// bytes of such a name.
std::u16string name_to_utf16(std::string_view name) { return from_utf8(name, nullptr, true); }

std::string name_to_utf8(std::u16string_view name, bool* malformed) {
  return to_utf8(name, malformed, true);
}

std::u16string_view view(LPCWSTR s) {
  return s == nullptr ? std::u16string_view() : std::u16string_view(s);
}

}  // namespace platform
