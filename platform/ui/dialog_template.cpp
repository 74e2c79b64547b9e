/*
 * Turns template bytes into a DialogTemplate and back. The parser walks the bytes once, front to
 * back, and stops with a reason at the first field that does not fit. It fills a local copy and
 * moves it to the caller after the end check, so a refused template leaves the output untouched.
 * The writer tests its limits first, then appends the fields in the order the parser reads them.
 */
#include "platform/ui/dialog_template.h"

#include <cstring>

#include "platform/ui/template_bytes.h"

namespace platform {
namespace {

using detail::put16;
using detail::put32;
using detail::put_text;

// The template reader with the dialog's rectangles and text limit.
class Reader : public detail::TemplateReader {
 public:
  using TemplateReader::TemplateReader;
  // Hides the base's reader of the same name, so the calls below cannot leave out the length
  // limit.
  bool text(std::u16string* s) { return TemplateReader::text(s, kDialogMaxText); }
  // A position may be negative, a size may not: -5, 6, 0, 0 passes, a width of -1 fails. The sizes
  // are compared after all four reads have worked.
  bool rect(short* x, short* y, short* cx, short* cy) {
    return i16(x) && i16(y) && i16(cx) && i16(cy) && *cx >= 0 && *cy >= 0;
  }
};

bool fail(std::string* error, const char* why) { return detail::template_fail(error, why); }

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
  // The count is at most 1024 here, which bounds this allocation even when the bytes hold fewer
  // controls; the reads in the loop find that out.
  d.items.resize(count);
  for (DialogItem& item : d.items) {
    std::uint32_t id;
    if (!r.u32(&id) || !r.u32(&item.style) || !r.u32(&item.ex_style) ||
        !r.rect(&item.x, &item.y, &item.cx, &item.cy))
      return fail(error, "truncated or bad control");
    // The id travels as 32 raw bits: 0xFFFFFFFF comes back as -1.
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
  // The cast keeps the two's complement bits: -5 is written as 0xFFFB and read back as -5.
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
