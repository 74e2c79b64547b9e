#include "raster/mrc/RstPDFDocumentInfo.h"

#include <iconv.h>

#include <cstring>

namespace {

// One converter from UTF-16 little-endian to code page 932 for the life of a
// conversion (iconv descriptors are not shared between threads).
class ToCodePage932 {
 public:
  ToCodePage932() : cd_(iconv_open("CP932", "UTF-16LE")) {}
  ~ToCodePage932() {
    if (ok()) iconv_close(cd_);
  }
  ToCodePage932(const ToCodePage932&) = delete;
  ToCodePage932& operator=(const ToCodePage932&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // The bytes of one character of `units` (1 or 2 units), or "?" when the
  // page has no such character.
  std::string convert(const char16_t* units, size_t count) {
    char in[4];
    for (size_t i = 0; i < count; ++i) {
      in[2 * i] = static_cast<char>(units[i] & 0xFF);
      in[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    char out[16];
    char* src = in;
    size_t src_left = 2 * count;
    char* dst = out;
    size_t dst_left = sizeof out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    if (!ok() || iconv(cd_, &src, &src_left, &dst, &dst_left) == static_cast<size_t>(-1) ||
        src_left != 0 || dst == out) {
      return "?";
    }
    return std::string(out, static_cast<size_t>(dst - out));
  }

 private:
  iconv_t cd_;
};

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string RstPDFDocumentInfo::text_of(const char* value) {
  if (value == nullptr) return std::string();
  const auto* bytes = reinterpret_cast<const unsigned char*>(value);
  const bool big = bytes[0] == 0xFE && bytes[1] == 0xFF;
  const bool little = bytes[0] == 0xFF && bytes[1] == 0xFE;
  if (!big && !little) return std::string(value, strnlen(value, kMaxTextBytes));

  // The units after the mark, up to the first zero unit.
  std::u16string units;
  for (const unsigned char* p = bytes + 2;; p += 2) {
    const char16_t u =
        big ? static_cast<char16_t>((p[0] << 8) | p[1]) : static_cast<char16_t>((p[1] << 8) | p[0]);
    if (u == 0) break;
    units.push_back(u);
  }
  ToCodePage932 converter;
  std::string text;
  for (size_t i = 0; i < units.size();) {
    const size_t count =
        i + 1 < units.size() && is_high_surrogate(units[i]) && is_low_surrogate(units[i + 1]) ? 2
                                                                                              : 1;
    const std::string c = converter.convert(&units[i], count);
    if (text.size() + c.size() > kMaxTextBytes) break;  // cut on a whole character
    text += c;
    i += count;
  }
  return text;
}
