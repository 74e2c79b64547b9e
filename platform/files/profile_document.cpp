/*
 * Turns the bytes of an INI file into a list of classified lines, edits that list and joins it
 * back into text. A section has no object of its own: it is its header line and whatever follows
 * up to the next header, and find_section, end_of and find_entry work out that range by scanning
 * on each call. The indexes they give hold only until a line is inserted or erased. Sections or
 * keys of the same name are not merged, and lookups take the first.
 */
#include "platform/files/profile_document.h"

#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace platform {
namespace {

bool has_line_break(std::u16string_view s) {
  return s.find_first_of(u"\r\n") != std::u16string_view::npos;
}

}  // namespace

// A carriage return is cut at the end only, not at the start.
std::u16string ProfileDocument::trim(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::u16string(s.substr(a, b - a));
}

std::u16string ProfileDocument::decode(std::string_view bytes) {
  // Tested before UTF-8, where the bytes FF and FE cannot occur.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    // The low byte comes first: 42 30 becomes 0x3042. An odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  // Left in place, the mark would stand before the first line's "[" and the header would not be
  // recognised.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  bool malformed = false;
  std::u16string utf8 = utf8_to_utf16(bytes, &malformed);
  // One malformed sequence sends the whole text through the ANSI code page; the two readings are
  // never mixed.
  return malformed ? to_wide(bytes) : utf8;
}

void ProfileDocument::parse(std::u16string_view text) {
  lines_.clear();
  // A line ends at a line feed, a carriage return or the pair of them: no
  // line keeps a line break, so the text written back reads as the same
  // lines, of the same kinds, whatever the bytes were.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t j = text.find_first_of(u"\r\n", i);
    if (j == std::u16string_view::npos) j = text.size();
    std::u16string_view raw = text.substr(i, j - i);
    std::u16string t = trim(raw);
    Line line;
    line.raw = std::u16string(raw);
    std::size_t close = t.find(u']');
    std::size_t eq = t.find(u'=');
    // Text after the "]" is not kept. Without a "]", a line such as "[a=b" falls through and
    // becomes an entry named "[a".
    if (!t.empty() && t[0] == u'[' && close != std::u16string::npos) {
      line.kind = Kind::kSection;
      line.name = trim(std::u16string_view(t).substr(1, close - 1));
    } else if (!t.empty() && t[0] != u';' && eq != std::u16string::npos) {
      line.kind = Kind::kEntry;
      // The first "=" divides the line: "a=b=c" is the key "a" with the value "b=c".
      line.name = trim(std::u16string_view(t).substr(0, eq));
      line.value = trim(std::u16string_view(t).substr(eq + 1));
    }
    lines_.push_back(std::move(line));
    // Only CR followed by LF is stepped over as one break; LF followed by CR is two, with an empty
    // line between them.
    i = j + (j + 1 < text.size() && text[j] == u'\r' && text[j + 1] == u'\n' ? 2 : 1);
  }
}

// Headers and entries are rebuilt from their trimmed parts, so " Left = 10 " comes out as
// "Left=10"; other lines keep their raw text. The last line gets a break even if it had none.
std::u16string ProfileDocument::text() const {
  std::u16string out;
  for (const Line& l : lines_) {
    if (l.kind == Kind::kSection)
      out += u"[" + l.name + u"]";
    else if (l.kind == Kind::kEntry)
      out += l.name + u"=" + l.value;
    else
      out += l.raw;
    out += u"\r\n";
  }
  return out;
}

std::vector<std::u16string> ProfileDocument::sections() const {
  std::vector<std::u16string> names;
  for (const Line& l : lines_)
    if (l.kind == Kind::kSection) names.push_back(l.name);
  return names;
}

// No value means the section is missing; an empty list means it is there without entries.
std::optional<std::vector<std::u16string>> ProfileDocument::keys(
    std::u16string_view section) const {
  std::size_t at = find_section(section);
  if (at == kNone) return std::nullopt;
  std::vector<std::u16string> names;
  for (std::size_t i = at + 1; i < end_of(at); ++i)
    if (lines_[i].kind == Kind::kEntry) names.push_back(lines_[i].name);
  return names;
}

std::optional<std::u16string> ProfileDocument::get(std::u16string_view section,
                                                   std::u16string_view key) const {
  std::size_t at = find_section(section);
  if (at == kNone) return std::nullopt;
  std::size_t e = find_entry(at, key);
  if (e == kNone) return std::nullopt;
  return lines_[e].value;
}

bool ProfileDocument::set(std::u16string_view section, std::u16string_view key,
                          std::u16string_view value) {
  std::u16string s = trim(section), k = trim(key), v = trim(value);
  // Checked after trimming and before any change. A key starting with ";" would read back as a
  // comment, and one starting with "[" as a header once a "]" follows anywhere on the line.
  if (s.empty() || k.empty() || has_line_break(s) || has_line_break(k) || has_line_break(v) ||
      s.find(u']') != std::u16string::npos || k.find(u'=') != std::u16string::npos ||
      k[0] == u'[' || k[0] == u';')
    return false;
  std::size_t at = find_section(s);
  // A new section goes to the end of the file, where no other section's lines can fall under it.
  if (at == kNone) {
    Line header;
    header.kind = Kind::kSection;
    header.name = s;
    lines_.push_back(header);
    at = lines_.size() - 1;
  }
  std::size_t e = find_entry(at, k);
  if (e != kNone) {
    // Only the value changes, so the name keeps the file's spelling: setting "b" where "B=2"
    // stands gives "B=20" for the value 20.
    lines_[e].value = v;
    return true;
  }
  // The new entry goes behind the section's last one, so blank lines or comments before the next
  // header stay below it. A section without entries takes it right after its header.
  std::size_t insert_at = at + 1;
  for (std::size_t i = at + 1; i < end_of(at); ++i)
    if (lines_[i].kind == Kind::kEntry) insert_at = i + 1;
  Line entry;
  entry.kind = Kind::kEntry;
  entry.name = k;
  entry.value = v;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
  return true;
}

void ProfileDocument::remove_key(std::u16string_view section, std::u16string_view key) {
  std::size_t at = find_section(section);
  if (at == kNone) return;
  std::size_t e = find_entry(at, key);
  if (e != kNone) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e));
}

// Takes everything up to the next header, including comments and blank lines that stand just above
// that header.
void ProfileDocument::remove_section(std::u16string_view section) {
  std::size_t at = find_section(section);
  if (at == kNone) return;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at),
               lines_.begin() + static_cast<std::ptrdiff_t>(end_of(at)));
}

std::size_t ProfileDocument::find_section(std::u16string_view name) const {
  std::u16string wanted = trim(name);
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::kSection && equal_no_case(lines_[i].name, wanted)) return i;
  return kNone;
}

// The index one past the section's last line; for the last section, the number of lines.
std::size_t ProfileDocument::end_of(std::size_t section) const {
  std::size_t i = section + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
  return i;
}

// The search ends with the section, so the same key in a later section is not taken for this one.
std::size_t ProfileDocument::find_entry(std::size_t section, std::u16string_view key) const {
  std::u16string wanted = trim(key);
  for (std::size_t i = section + 1; i < end_of(section); ++i)
    if (lines_[i].kind == Kind::kEntry && equal_no_case(lines_[i].name, wanted)) return i;
  return kNone;
}

}  // namespace platform
