/*
 * Formats printf-style text into caller buffers, wide or narrow, from one template. The entry
 * points wrap the buffer in a Sink, which counts the characters stored and remembers whether any
 * was dropped; format walks the format string, turns each argument into a body string and hands it
 * to put_padded, which writes it to the sink. The entry points differ in the capacity they give
 * the sink and in how they report a cut. Those that take a va_list leave va_end to their caller.
 */
#include "platform/text/wsprintf.h"

#include <cstdint>
#include <string_view>

#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

constexpr std::size_t kWsprintfLimit = 1024;

// Writes into a fixed buffer, keeping one place for the terminator.
template <typename Ch>
class Sink {
 public:
  Sink(Ch* out, std::size_t cap) : out_(out), cap_(cap) {}
  void put(Ch c) {
    // With a capacity of 6 this stores five characters and leaves index 5 for the terminator.
    // After a cut the count stands still, so later characters are dropped too.
    if (n_ + 1 < cap_)
      out_[n_++] = c;
    else
      cut_ = true;
  }
  void repeat(Ch c, std::size_t k) {
    for (std::size_t i = 0; i < k; ++i) put(c);
  }
  int finish() {
    // A capacity of 0 has no place even for the terminator. The terminator is not part of the
    // count returned.
    if (cap_ > 0) out_[n_] = 0;
    return static_cast<int>(n_);
  }
  bool cut() const { return cut_; }

 private:
  Ch* out_;
  std::size_t cap_;
  std::size_t n_ = 0;
  bool cut_ = false;
};

// Writes body in a field of width characters; a longer body is written whole. The first sign_len
// characters are a sign or 0x prefix and matter only when pad is '0': -42 in width 5 has a fill of
// 2 and becomes "-", "00", "42".
template <typename Ch>
void put_padded(Sink<Ch>& sink, std::basic_string_view<Ch> body, std::size_t width, bool left,
                Ch pad, std::size_t sign_len) {
  std::size_t fill = body.size() < width ? width - body.size() : 0;
  if (left) {
    for (Ch c : body) sink.put(c);
    sink.repeat(' ', fill);
    return;
  }
  // Zero padding goes between the sign and the digits.
  std::size_t i = 0;
  if (pad == '0')
    for (; i < sign_len; ++i) sink.put(body[i]);
  sink.repeat(pad, fill);
  for (; i < body.size(); ++i) sink.put(body[i]);
}

// Gives narrow text in the sink's character type: unchanged for a narrow sink, through to_wide for
// a wide one. The pointer must not be null; format replaces a null argument before it calls this.
template <typename Ch>
std::basic_string<Ch> widen_or_narrow(const char* narrow) {
  if constexpr (sizeof(Ch) == 1) {
    return narrow;
  } else {
    return platform::to_wide(narrow);
  }
}

template <typename Ch>
std::basic_string<Ch> from_wide(const char16_t* wide) {
  if constexpr (sizeof(Ch) == 1) {
    return platform::to_multibyte(platform::view(wide));
  } else {
    return std::u16string(platform::view(wide));
  }
}

template <typename Ch>
int format(Sink<Ch>& sink, const Ch* fmt, va_list ap) {
  // A null format still terminates the buffer, which then holds the empty string.
  if (fmt == nullptr) return sink.finish();
  while (*fmt != 0) {
    if (*fmt != '%') {
      sink.put(*fmt++);
      continue;
    }
    const Ch* start = fmt++;
    bool left = false, zero = false, alt = false;
    // Flags may come in any order and repeat. Leading zeros are consumed here, so in %05d the
    // width is 5 and zero is set.
    for (;; ++fmt) {
      if (*fmt == '-')
        left = true;
      else if (*fmt == '0')
        zero = true;
      else if (*fmt == '#')
        alt = true;
      else
        break;
    }
    std::size_t width = 0;
    while (*fmt >= '0' && *fmt <= '9') width = width * 10 + static_cast<std::size_t>(*fmt++ - '0');
    // Bounds the padding loop, also for a sink that is larger than this limit.
    if (width > kWsprintfLimit) width = kWsprintfLimit;
    bool has_precision = false;
    std::size_t precision = 0;
    if (*fmt == '.') {
      has_precision = true;
      ++fmt;
      while (*fmt >= '0' && *fmt <= '9')
        precision = precision * 10 + static_cast<std::size_t>(*fmt++ - '0');
      if (precision > kWsprintfLimit) precision = kWsprintfLimit;
    }
    bool is64 = false, short_form = false, long_form = false;
    if (*fmt == 'l') {
      long_form = true;
      ++fmt;
    } else if (*fmt == 'h') {
      short_form = true;
      ++fmt;
    } else if (*fmt == 'I' && fmt[1] == '6' && fmt[2] == '4') {
      is64 = true;
      fmt += 3;
    }
    Ch type = *fmt;
    if (type == 0) {
      // The format ended inside a specification, so its characters are copied as they stand:
      // "50%-" prints "50%-".
      for (const Ch* p = start; p < fmt; ++p) sink.put(*p);
      break;
    }
    ++fmt;
    std::basic_string<Ch> body;
    std::size_t sign_len = 0;
    switch (type) {
      case '%':
        sink.put('%');
        continue;
      case 'c':
      case 'C': {
        int v = va_arg(ap, int);
        // The size of Ch sets the default and C or a size prefix switches it: in the wide form %c
        // is wide, %C and %hc are narrow; in the narrow form %C and %lc are wide.
        bool narrow = (sizeof(Ch) == 1) ? !(type == 'C' || long_form) : (type == 'C' || short_form);
        if (narrow) {
          char c = static_cast<char>(v);
          body = widen_or_narrow<Ch>(std::string(1, c).c_str());
        } else {
          char16_t w[2] = {static_cast<char16_t>(v), 0};
          body = from_wide<Ch>(w);
        }
        // Character 0 converts to an empty string. Putting it back makes %c store and count one
        // character even for 0.
        if (body.empty()) body.push_back(0);
        put_padded<Ch>(sink, body, width, left, ' ', 0);
        continue;
      }
      case 's':
      case 'S': {
        const void* p = va_arg(ap, const void*);
        bool narrow = (sizeof(Ch) == 1) ? !(type == 'S' || long_form) : (type == 'S' || short_form);
        if (p == nullptr)
          body = widen_or_narrow<Ch>("(null)");
        else if (narrow)
          body = widen_or_narrow<Ch>(static_cast<const char*>(p));
        else
          body = from_wide<Ch>(static_cast<const char16_t*>(p));
        // The cut comes after conversion, so precision counts output characters, and the argument
        // must be terminated even when a precision is given.
        if (has_precision && body.size() > precision) body.resize(precision);
        put_padded<Ch>(sink, body, width, left, ' ', 0);
        continue;
      }
      case 'd':
      case 'i':
      case 'u':
      case 'x':
      case 'X': {
        // A LONG is 32 bits on Windows, so %ld reads an int like %d.
        std::uint64_t mag;
        bool negative = false;
        bool is_signed = type == 'd' || type == 'i';
        if (is64) {
          std::int64_t v = va_arg(ap, std::int64_t);
          negative = is_signed && v < 0;
          // Negating in unsigned arithmetic gives the magnitude even for the smallest int64, whose
          // positive value does not fit the signed type.
          mag = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        } else {
          std::int32_t v = va_arg(ap, std::int32_t);
          if (short_form)
            v = is_signed ? static_cast<std::int16_t>(v) : static_cast<std::uint16_t>(v);
          // A negative value is widened with its sign before it is negated. Otherwise the value
          // passes through uint32 first, so that -1 under %u prints 4294967295 and not a 64-bit
          // number.
          negative = is_signed && v < 0;
          mag = negative ? 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                         : static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
        }
        unsigned base = (type == 'x' || type == 'X') ? 16 : 10;
        const char* digits = type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        Ch tmp[32];
        std::size_t n = 0;
        // Digits come out lowest first and are reversed below. The loop runs at least once, so 0
        // prints "0".
        do {
          tmp[n++] = static_cast<Ch>(digits[mag % base]);
          mag /= base;
        } while (mag != 0);
        if (negative) body.push_back('-');
        if (alt && base == 16) {
          body.push_back('0');
          body.push_back(static_cast<Ch>(type));
        }
        // Taken before the precision zeros, so width padding goes right after the sign or prefix:
        // %#06x of 31 gives "0x001f".
        sign_len = body.size();
        if (has_precision)
          for (std::size_t k = n; k < precision; ++k) body.push_back('0');
        while (n > 0) body.push_back(tmp[--n]);
        put_padded<Ch>(sink, body, width, left, (zero && !left) ? Ch('0') : Ch(' '), sign_len);
        continue;
      }
      default:
        // An unknown type stands for itself.
        sink.put(type);
        continue;
    }
  }
  return sink.finish();
}

// The 1024-character form shared by the wide and narrow entry points.
template <typename Ch>
int format_limited(Ch* out, const Ch* format_text, va_list args) {
  if (out == nullptr) return 0;
  // The sink assumes 1024 characters whatever the buffer really holds, so the caller must provide
  // room for the text.
  Sink<Ch> sink(out, kWsprintfLimit);
  return format(sink, format_text, args);
}

}  // namespace

int wvsprintfW(LPWSTR out, LPCWSTR format_text, va_list args) {
  return format_limited(out, format_text, args);
}

int wvsprintfA(LPSTR out, LPCSTR format_text, va_list args) {
  return format_limited(out, format_text, args);
}

int wsprintfW(LPWSTR out, LPCWSTR format_text, ...) {
  va_list ap;
  va_start(ap, format_text);
  int n = format_limited(out, format_text, ap);
  va_end(ap);
  return n;
}

int wsprintfA(LPSTR out, LPCSTR format_text, ...) {
  va_list ap;
  va_start(ap, format_text);
  int n = format_limited(out, format_text, ap);
  va_end(ap);
  return n;
}

int wvnsprintfW(LPWSTR out, int cch, LPCWSTR format_text, va_list args) {
  if (out == nullptr || cch <= 0) return -1;
  Sink<char16_t> sink(out, static_cast<std::size_t>(cch));
  int n = format(sink, format_text, args);
  // An exact fit is not a cut: "12345" with cch 6 returns 5, while "123456" returns -1 and leaves
  // "12345".
  return sink.cut() ? -1 : n;
}

int wnsprintfW(LPWSTR out, int cch, LPCWSTR format_text, ...) {
  va_list ap;
  va_start(ap, format_text);
  int n = wvnsprintfW(out, cch, format_text, ap);
  va_end(ap);
  return n;
}

HRESULT StringCchPrintfW(LPWSTR out, std::size_t cch, LPCWSTR format_text, ...) {
  if (out == nullptr || cch == 0) return STRSAFE_E_INVALID_PARAMETER;
  va_list ap;
  va_start(ap, format_text);
  Sink<char16_t> sink(out, cch);
  format(sink, format_text, ap);
  va_end(ap);
  return sink.cut() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}
