#include "platform/files/profile.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

using platform::equal_no_case;

std::u16string trim(std::u16string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return std::u16string(s.substr(a, b - a));
}

// One profile file as lines: section headers, entries and everything else
// (comments, blank lines), kept in order so that a write loses nothing.
class Profile {
 public:
  void parse(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
      std::size_t j = text.find(u'\n', i);
      if (j == std::u16string_view::npos) j = text.size();
      std::u16string_view raw = text.substr(i, j - i);
      if (!raw.empty() && raw.back() == u'\r') raw.remove_suffix(1);
      std::u16string t = trim(raw);
      Line line;
      line.raw = std::u16string(raw);
      std::size_t close = t.find(u']');
      std::size_t eq = t.find(u'=');
      if (!t.empty() && t[0] == u'[' && close != std::u16string::npos) {
        line.kind = Kind::kSection;
        line.name = trim(std::u16string_view(t).substr(1, close - 1));
      } else if (!t.empty() && t[0] != u';' && eq != std::u16string::npos) {
        line.kind = Kind::kEntry;
        line.name = trim(std::u16string_view(t).substr(0, eq));
        line.value = trim(std::u16string_view(t).substr(eq + 1));
      }
      lines_.push_back(std::move(line));
      i = j + 1;
    }
  }

  std::u16string text() const {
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

  std::vector<std::u16string> sections() const {
    std::vector<std::u16string> names;
    for (const Line& l : lines_)
      if (l.kind == Kind::kSection) names.push_back(l.name);
    return names;
  }

  std::optional<std::vector<std::u16string>> keys(std::u16string_view section) const {
    std::size_t at = find_section(section);
    if (at == kNone) return std::nullopt;
    std::vector<std::u16string> names;
    for (std::size_t i = at + 1; i < end_of(at); ++i)
      if (lines_[i].kind == Kind::kEntry) names.push_back(lines_[i].name);
    return names;
  }

  std::optional<std::u16string> get(std::u16string_view section, std::u16string_view key) const {
    std::size_t at = find_section(section);
    if (at == kNone) return std::nullopt;
    std::size_t e = find_entry(at, key);
    if (e == kNone) return std::nullopt;
    return lines_[e].value;
  }

  void set(std::u16string_view section, std::u16string_view key, std::u16string_view value) {
    std::size_t at = find_section(section);
    if (at == kNone) {
      Line header;
      header.kind = Kind::kSection;
      header.name = std::u16string(section);
      lines_.push_back(header);
      at = lines_.size() - 1;
    }
    std::size_t e = find_entry(at, key);
    if (e != kNone) {
      lines_[e].value = std::u16string(value);
      return;
    }
    std::size_t insert_at = at + 1;
    for (std::size_t i = at + 1; i < end_of(at); ++i)
      if (lines_[i].kind == Kind::kEntry) insert_at = i + 1;
    Line entry;
    entry.kind = Kind::kEntry;
    entry.name = std::u16string(key);
    entry.value = std::u16string(value);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insert_at), entry);
  }

  void remove_key(std::u16string_view section, std::u16string_view key) {
    std::size_t at = find_section(section);
    if (at == kNone) return;
    std::size_t e = find_entry(at, key);
    if (e != kNone) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(e));
  }

  void remove_section(std::u16string_view section) {
    std::size_t at = find_section(section);
    if (at == kNone) return;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(at),
                 lines_.begin() + static_cast<std::ptrdiff_t>(end_of(at)));
  }

 private:
  enum class Kind { kOther, kSection, kEntry };
  struct Line {
    Kind kind = Kind::kOther;
    std::u16string name;
    std::u16string value;
    std::u16string raw;
  };
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::size_t find_section(std::u16string_view name) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].kind == Kind::kSection && equal_no_case(lines_[i].name, trim(name))) return i;
    return kNone;
  }
  std::size_t end_of(std::size_t section) const {
    std::size_t i = section + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::kSection) ++i;
    return i;
  }
  std::size_t find_entry(std::size_t section, std::u16string_view key) const {
    for (std::size_t i = section + 1; i < end_of(section); ++i)
      if (lines_[i].kind == Kind::kEntry && equal_no_case(lines_[i].name, trim(key))) return i;
    return kNone;
  }

  std::vector<Line> lines_;
};

std::u16string decode(const std::string& bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::u16string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
      out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
  }
  std::string_view body(bytes);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
  bool malformed = false;
  std::u16string utf8 = platform::utf8_to_utf16(body, &malformed);
  return malformed ? platform::to_wide(body) : utf8;
}

// The POSIX path of a profile file; a bare name lies in the Windows folder.
DWORD profile_path(LPCWSTR file, std::string* out) {
  std::u16string_view name = platform::view(file);
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  if (name.find_first_of(u"\\/:") == std::u16string_view::npos) {
    WCHAR dir[MAX_PATH];
    DWORD n = GetWindowsDirectoryW(dir, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
    return platform::resolve_path(std::u16string(dir) + u"/" + std::u16string(name), out);
  }
  return platform::resolve_path(name, out);
}

// Loads a profile; a missing file is an empty profile.
bool load(const std::string& path, Profile* profile) {
  std::string bytes;
  DWORD e = platform::read_file(path, &bytes);
  if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
  profile->parse(decode(bytes));
  return true;
}

std::u16string unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

template <typename Ch>
DWORD copy_value(const std::basic_string<Ch>& v, Ch* buffer, DWORD size) {
  std::size_t n = v.size() < size ? v.size() : size - 1;
  v.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<DWORD>(n);
}

// Copies names that each end with a terminator, plus the final terminator;
// a short buffer is cut and still ends with two.
template <typename Ch>
DWORD copy_joined(const std::basic_string<Ch>& all, Ch* buffer, DWORD size) {
  if (all.size() + 1 <= size) {
    all.copy(buffer, all.size());
    buffer[all.size()] = 0;
    if (all.empty() && size > 1) buffer[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  all.copy(buffer, size - 2);
  buffer[size - 2] = 0;
  buffer[size - 1] = 0;
  return size - 2;
}

DWORD copy_list(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
  std::u16string all;
  for (const std::u16string& n : names) {
    all += n;
    all.push_back(0);
  }
  return copy_joined(all, buffer, size);
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR default_value, LPWSTR buffer,
                               DWORD size, LPCWSTR file) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = 0;
  Profile profile;
  std::string path;
  DWORD e = profile_path(file, &path);
  if (e != ERROR_SUCCESS || !load(path, &profile)) {
    if (e != ERROR_SUCCESS) SetLastError(e);
    profile = Profile();
  }
  if (section == nullptr) return copy_list(profile.sections(), buffer, size);
  if (key == nullptr) {
    auto keys = profile.keys(platform::view(section));
    return copy_list(keys ? *keys : std::vector<std::u16string>(), buffer, size);
  }
  auto value = profile.get(platform::view(section), platform::view(key));
  if (value) return copy_value(unquote(*value), buffer, size);
  std::u16string def(platform::view(default_value));
  while (!def.empty() && def.back() == u' ') def.pop_back();
  SetLastError(ERROR_FILE_NOT_FOUND);
  return copy_value(def, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer,
                               DWORD size, LPCSTR file) {
  if (buffer == nullptr || size == 0) return 0;
  platform::WideArg ws(section), wk(key), wd(default_value), wf(file);
  std::u16string wide(65536, u'\0');
  DWORD n = GetPrivateProfileStringW(ws.get(), wk.get(), wd.get(), wide.data(),
                                     static_cast<DWORD>(wide.size()), wf.get());
  bool list = section == nullptr || key == nullptr;
  std::string narrow = platform::to_multibyte(std::u16string_view(wide.data(), n));
  return list ? copy_joined(narrow, buffer, size) : copy_value(narrow, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file) {
  std::string path;
  Profile profile;
  if (section == nullptr || key == nullptr || profile_path(file, &path) != ERROR_SUCCESS ||
      !load(path, &profile))
    return static_cast<UINT>(default_value);
  auto value = profile.get(platform::view(section), platform::view(key));
  if (!value) return static_cast<UINT>(default_value);
  std::u16string t = trim(unquote(*value));
  if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
    UINT n = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
      char16_t c = t[i];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      if (d < 0) break;
      n = n * 16 + static_cast<UINT>(d);
    }
    return n;
  }
  return static_cast<UINT>(_wtoi(t.c_str()));
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT default_value, LPCSTR file) {
  platform::WideArg ws(section), wk(key), wf(file);
  return GetPrivateProfileIntW(ws.get(), wk.get(), default_value, wf.get());
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file) {
  if (section == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string path;
  DWORD e = profile_path(file, &path);
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  std::size_t slash = path.find_last_of('/');
  platform::FileLock lock(slash == 0 ? "/" : path.substr(0, slash));
  if (!lock.locked()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  Profile profile;
  if (!load(path, &profile)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (key == nullptr)
    profile.remove_section(platform::view(section));
  else if (value == nullptr)
    profile.remove_key(platform::view(section), platform::view(key));
  else
    profile.set(platform::view(section), platform::view(key), platform::view(value));
  e = platform::write_file_atomic(path, platform::utf16_to_utf8(profile.text()));
  if (e != ERROR_SUCCESS) {
    SetLastError(e);
    return FALSE;
  }
  return TRUE;
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  platform::WideArg ws(section), wk(key), wv(value), wf(file);
  return WritePrivateProfileStringW(ws.get(), wk.get(), wv.get(), wf.get());
}
