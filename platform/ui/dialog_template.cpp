#include "platform/ui/dialog_template.h"

#include <cstring>

namespace platform {
namespace {

class Reader {
 public:
  Reader(const std::uint8_t* bytes, std::size_t size) : p_(bytes), size_(size) {}

  bool take(std::size_t n, const std::uint8_t** at) {
    if (p_ == nullptr || n > size_ - pos_) return false;
    *at = p_ + pos_;
    pos_ += n;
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
  bool text(std::u16string* s) {
    std::uint16_t n;
    const std::uint8_t* a;
    if (!u16(&n) || n > kDialogMaxText || !take(std::size_t{n} * 2, &a)) return false;
    s->resize(n);
    for (std::size_t i = 0; i < n; ++i)
      (*s)[i] = static_cast<char16_t>(a[2 * i] | a[2 * i + 1] << 8);
    return true;
  }
  bool rect(short* x, short* y, short* cx, short* cy) {
    return i16(x) && i16(y) && i16(cx) && i16(cy) && *cx >= 0 && *cy >= 0;
  }
  bool at_end() const { return pos_ == size_; }

 private:
  const std::uint8_t* p_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

void put16(std::vector<std::uint8_t>* b, std::uint32_t v) {
  b->push_back(static_cast<std::uint8_t>(v));
  b->push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>* b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void put_text(std::vector<std::uint8_t>* b, const std::u16string& s) {
  put16(b, static_cast<std::uint32_t>(s.size()));
  for (char16_t c : s) put16(b, c);
}

bool fail(std::string* error, const char* why) {
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace

bool parse_dialog_template(const std::uint8_t* bytes, std::size_t size, DialogTemplate* out,
                           std::string* error) {
  if (out == nullptr) return fail(error, "no output");
  Reader r(bytes, size);
  const std::uint8_t* magic;
  std::uint16_t format, count;
  DialogTemplate d;
  if (!r.take(4, &magic) || std::memcmp(magic, kDialogMagic, 4) != 0)
    return fail(error, "not a dialog template");
  if (!r.u16(&format) || format != 1) return fail(error, "unknown template format");
  if (!r.u16(&count) || count > kDialogMaxControls) return fail(error, "bad control count");
  if (!r.u32(&d.style) || !r.u32(&d.ex_style) || !r.rect(&d.x, &d.y, &d.cx, &d.cy))
    return fail(error, "truncated or bad dialog rectangle");
  if (!r.u16(&d.font_size) || !r.text(&d.font_face) || !r.text(&d.caption))
    return fail(error, "truncated or bad dialog texts");
  d.items.resize(count);
  for (DialogItem& item : d.items) {
    std::uint32_t id;
    if (!r.u32(&id) || !r.u32(&item.style) || !r.u32(&item.ex_style) ||
        !r.rect(&item.x, &item.y, &item.cx, &item.cy))
      return fail(error, "truncated or bad control");
    item.id = static_cast<int>(id);
    if (!r.text(&item.class_name) || item.class_name.empty() || !r.text(&item.text))
      return fail(error, "truncated or bad control texts");
  }
  if (!r.at_end()) return fail(error, "bytes after the last control");
  *out = std::move(d);
  return true;
}

bool write_dialog_template(const DialogTemplate& d, std::vector<std::uint8_t>* out) {
  if (out == nullptr || d.items.size() > kDialogMaxControls ||
      d.font_face.size() > kDialogMaxText || d.caption.size() > kDialogMaxText)
    return false;
  for (const DialogItem& item : d.items)
    if (item.class_name.empty() || item.class_name.size() > kDialogMaxText ||
        item.text.size() > kDialogMaxText || item.cx < 0 || item.cy < 0)
      return false;
  if (d.cx < 0 || d.cy < 0) return false;
  std::vector<std::uint8_t> b(kDialogMagic, kDialogMagic + 4);
  put16(&b, 1);
  put16(&b, static_cast<std::uint32_t>(d.items.size()));
  put32(&b, d.style);
  put32(&b, d.ex_style);
  for (short v : {d.x, d.y, d.cx, d.cy}) put16(&b, static_cast<std::uint16_t>(v));
  put16(&b, d.font_size);
  put_text(&b, d.font_face);
  put_text(&b, d.caption);
  for (const DialogItem& item : d.items) {
    put32(&b, static_cast<std::uint32_t>(item.id));
    put32(&b, item.style);
    put32(&b, item.ex_style);
    for (short v : {item.x, item.y, item.cx, item.cy}) put16(&b, static_cast<std::uint16_t>(v));
    put_text(&b, item.class_name);
    put_text(&b, item.text);
  }
  *out = std::move(b);
  return true;
}

}  // namespace platform
