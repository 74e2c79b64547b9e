// One profile (INI) file in memory: section headers, entries and every other
// line (comments, blank lines) kept in order, so that a change loses nothing
// else. Sections and keys compare without case; names and values are
// trimmed of blanks and tabs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ProfileDocument {
 public:
  // The text of a file's bytes: UTF-16 with its mark, UTF-8 (with or without
  // its mark), or else the ANSI code page.
  static std::u16string decode(std::string_view bytes);
  // A text without its leading and trailing blanks and tabs.
  static std::u16string trim(std::u16string_view s);

  void parse(std::u16string_view text);
  // Lines end with CR LF.
  std::u16string text() const;

  std::vector<std::u16string> sections() const;
  std::optional<std::vector<std::u16string>> keys(std::u16string_view section) const;
  std::optional<std::u16string> get(std::u16string_view section, std::u16string_view key) const;

  // Names and values that could not be read back as written (line breaks, a
  // "]" in a section name, "=" in a key, or an empty name) are refused with
  // false and change nothing.
  bool set(std::u16string_view section, std::u16string_view key, std::u16string_view value);
  void remove_key(std::u16string_view section, std::u16string_view key);
  void remove_section(std::u16string_view section);

 private:
  enum class Kind { kOther, kSection, kEntry };
  struct Line {
    Kind kind = Kind::kOther;
    std::u16string name;
    std::u16string value;
    std::u16string raw;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t find_section(std::u16string_view name) const;
  std::size_t end_of(std::size_t section) const;
  std::size_t find_entry(std::size_t section, std::u16string_view key) const;

  std::vector<Line> lines_;
};

}  // namespace platform
