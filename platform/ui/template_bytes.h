// Little-endian reading and writing of the resource templates of this folder
// (dialogs, menus, accelerators): every read is checked against the bytes
// left, and a text is refused when longer than the caller's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/modules/resource_file.h"

namespace platform::detail {

class TemplateReader {
 public:
  TemplateReader(const std::uint8_t* bytes, std::size_t size) : p_(bytes), size_(size) {}

  bool take(std::size_t n, const std::uint8_t** at) {
    if (p_ == nullptr || n > size_ - pos_) return false;
    *at = p_ + pos_;
    pos_ += n;
    return true;
  }
  bool u8(std::uint8_t* v) {
    const std::uint8_t* a;
    if (!take(1, &a)) return false;
    *v = a[0];
    return true;
  }
  bool u16(std::uint16_t* v) {
    const std::uint8_t* a;
    if (!take(2, &a)) return false;
    *v = static_cast<std::uint16_t>(a[0] | a[1] << 8);
    return true;
  }
  bool u32(std::uint32_t* v) {
    const std::uint8_t* a;
    if (!take(4, &a)) return false;
    *v = static_cast<std::uint32_t>(a[0]) | static_cast<std::uint32_t>(a[1]) << 8 |
         static_cast<std::uint32_t>(a[2]) << 16 | static_cast<std::uint32_t>(a[3]) << 24;
    return true;
  }
  bool i16(short* v) {
    std::uint16_t u;
    if (!u16(&u)) return false;
    *v = static_cast<short>(u);
    return true;
  }
  bool text(std::u16string* s, std::size_t max_length) {
    std::uint16_t n;
    const std::uint8_t* a;
    if (!u16(&n) || n > max_length || !take(std::size_t{n} * 2, &a)) return false;
    s->resize(n);
    for (std::size_t i = 0; i < n; ++i)
      (*s)[i] = static_cast<char16_t>(a[2 * i] | a[2 * i + 1] << 8);
    return true;
  }
  bool at_end() const { return pos_ == size_; }

 private:
  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

inline void put16(std::vector<std::uint8_t>* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
inline void put_text(std::vector<std::uint8_t>* b, const std::u16string& s) {
  put16(b, static_cast<std::uint32_t>(s.size()));
  for (char16_t c : s) put16(b, c);
}
inline bool template_fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

// The bytes of resource `name` (a number) of `type` in the module; false with
// ERROR_RESOURCE_NAME_NOT_FOUND (or the module's own error when it holds no
// resources) when there is none.
inline bool numbered_resource(HINSTANCE instance, LPCWSTR name, std::uint16_t type,
                              const std::uint8_t** data, std::size_t* size) {
  if (IS_INTRESOURCE(name) &&
      module_resource(instance, type, static_cast<std::uint32_t>(reinterpret_cast<ULONG_PTR>(name)),
                      data, size))
    return true;
  if (!IS_INTRESOURCE(name) || GetLastError() != ERROR_RESOURCE_DATA_NOT_FOUND)
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return false;
}

}  // namespace platform::detail
