/*
 * Converts menu and accelerator templates between bytes and structures, refusing input that does
 * not match exactly. To read, header() checks the magic, format and count; then MenuParser
 * recurses through the menu levels, or a flat loop takes the accelerator entries, and leftover
 * bytes fail the call. To write, a menu is checked whole before its first byte is produced, while
 * accelerator flags are checked entry by entry. Each result is built in a local and moved out only
 * at the end, so a failed call leaves the caller's output untouched.
 */
#include "platform/ui/menu_template.h"

#include <cstring>

#include "platform/ui/template_bytes.h"

namespace platform {
namespace {

using detail::put16;
using detail::put32;
using detail::put_text;
using detail::template_fail;

// MF_END is missing here because it exists only in the bytes: level() strips it and put_items()
// derives it from the item's position.
constexpr UINT kItemFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR;

struct MenuParser {
  detail::TemplateReader reader;
  std::size_t left;  // items still to read by the count in the header

  // Reads the items of one level, up to the one marked MF_END.
  bool level(std::vector<MenuTemplateItem>* items, std::size_t depth, std::string* error) {
    // The top level is depth 1, so a popup at depth 8 fails when its items would open depth 9.
    // This also bounds the recursion.
    if (depth > kMenuMaxDepth) return template_fail(error, "menu nested too deep");
    for (;;) {
      // Tested before the decrement, since the unsigned budget would wrap at 0. All levels share
      // it, so nested items count too.
      if (left == 0) return template_fail(error, "menu level without its last item");
      --left;
      std::uint16_t flags, zero;
      std::uint32_t id;
      MenuTemplateItem item;
      if (!reader.u16(&flags) || !reader.u16(&zero) || !reader.u32(&id) ||
          !reader.text(&item.text, kMenuMaxText))
        return template_fail(error, "truncated or bad menu item");
      if (zero != 0 || (flags & ~(kItemFlags | MF_END)) != 0)
        return template_fail(error, "unknown menu item flags");
      item.flags = flags & kItemFlags;
      item.id = id;
      // A popup's items follow it directly, so they are read before its own MF_END is looked at.
      if ((item.flags & MF_POPUP) != 0 && !level(&item.items, depth + 1, error)) return false;
      items->push_back(std::move(item));
      if ((flags & MF_END) != 0) return true;
    }
  }
};

// Adds to count across the recursion, so the caller starts it at 0; the value is complete only
// when the result is true.
bool check_items(const std::vector<MenuTemplateItem>& items, std::size_t depth,
                 std::size_t* count) {
  if (items.empty() || depth > kMenuMaxDepth) return false;
  for (const MenuTemplateItem& item : items) {
    if (++*count > kMenuMaxItems || item.text.size() > kMenuMaxText ||
        (item.flags & ~kItemFlags) != 0)
      return false;
    if ((item.flags & MF_POPUP) != 0 && !check_items(item.items, depth + 1, count)) return false;
  }
  return true;
}

// Relies on check_items(): an empty level would leave no MF_END for the reader to stop at.
void put_items(const std::vector<MenuTemplateItem>& items, std::vector<std::uint8_t>* b) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuTemplateItem& item = items[i];
    put16(b, item.flags | (i + 1 == items.size() ? MF_END : 0));
    put16(b, 0);
    put32(b, item.id);
    put_text(b, item.text);
    if ((item.flags & MF_POPUP) != 0) put_items(item.items, b);
  }
}

// Leaves the reader just past the 8 header bytes, at the first item or entry.
bool header(detail::TemplateReader* r, const char* magic, std::uint16_t* count,
            std::size_t max_count, std::string* error) {
  const std::uint8_t* m;
  std::uint16_t format;
  if (!r->take(4, &m) || std::memcmp(m, magic, 4) != 0)
    return template_fail(error, "not a template of this kind");
  if (!r->u16(&format) || format != 1) return template_fail(error, "unknown template format");
  if (!r->u16(count) || *count == 0 || *count > max_count)
    return template_fail(error, "bad item count");
  return true;
}

}  // namespace

bool parse_menu_template(const std::uint8_t* bytes, std::size_t size, MenuTemplate* out,
                         std::string* error) {
  if (out == nullptr) return template_fail(error, "no output");
  MenuParser p{detail::TemplateReader(bytes, size), 0};
  std::uint16_t count;
  if (!header(&p.reader, kMenuMagic, &count, kMenuMaxItems, error)) return false;
  p.left = count;
  MenuTemplate menu;
  if (!p.level(&menu.items, 1, error)) return false;
  // A count of 5 with a top level that ends after 4 items leaves 1 here.
  if (p.left != 0) return template_fail(error, "items after the last level");
  if (!p.reader.at_end()) return template_fail(error, "bytes after the last item");
  *out = std::move(menu);
  return true;
}

bool write_menu_template(const MenuTemplate& menu, std::vector<std::uint8_t>* out) {
  std::size_t count = 0;
  if (out == nullptr || !check_items(menu.items, 1, &count)) return false;
  std::vector<std::uint8_t> b(kMenuMagic, kMenuMagic + 4);
  put16(&b, 1);
  put16(&b, static_cast<std::uint32_t>(count));
  put_items(menu.items, &b);
  *out = std::move(b);
  return true;
}

bool parse_accelerator_template(const std::uint8_t* bytes, std::size_t size,
                                std::vector<ACCEL>* out, std::string* error) {
  if (out == nullptr) return template_fail(error, "no output");
  detail::TemplateReader r(bytes, size);
  std::uint16_t count;
  if (!header(&r, kAcceleratorMagic, &count, kAcceleratorMaxEntries, error)) return false;
  // The count is at most kAcceleratorMaxEntries by now, which bounds this allocation.
  std::vector<ACCEL> table(count);
  for (ACCEL& a : table) {
    std::uint8_t flags, zero8;
    std::uint16_t zero16;
    if (!r.u8(&flags) || !r.u8(&zero8) || !r.u16(&a.key) || !r.u16(&a.cmd) || !r.u16(&zero16))
      return template_fail(error, "truncated accelerator entry");
    if (zero8 != 0 || zero16 != 0 || (flags & ~(FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT)))
      return template_fail(error, "unknown accelerator flags");
    a.fVirt = flags;
  }
  if (!r.at_end()) return template_fail(error, "bytes after the last entry");
  *out = std::move(table);
  return true;
}

bool write_accelerator_template(const std::vector<ACCEL>& table, std::vector<std::uint8_t>* out) {
  // An empty table is refused because header() would refuse its zero count.
  if (out == nullptr || table.empty() || table.size() > kAcceleratorMaxEntries) return false;
  std::vector<std::uint8_t> b(kAcceleratorMagic, kAcceleratorMagic + 4);
  put16(&b, 1);
  put16(&b, static_cast<std::uint32_t>(table.size()));
  for (const ACCEL& a : table) {
    if ((a.fVirt & ~(FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT)) != 0) return false;
    b.push_back(a.fVirt);
    b.push_back(0);
    put16(&b, a.key);
    put16(&b, a.cmd);
    put16(&b, 0);
  }
  *out = std::move(b);
  return true;
}

}  // namespace platform
