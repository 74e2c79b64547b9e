/*
 * Answers the Windows INI calls from a ProfileDocument that each call loads afresh, so nothing is
 * kept between calls. profile_path turns the caller's name into a POSIX path, load parses the
 * file, and copy_value or copy_list puts the answer into the caller's buffer with its terminators.
 * A write locks the file's folder, loads, changes the document and replaces the whole file, in
 * that order. The narrow calls convert their arguments, hand over to the wide ones and convert the
 * answer back.
 */
#include "platform/files/profile.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/file_api.h"
#include "platform/files/path_map.h"
#include "platform/files/profile_document.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

// The POSIX path of a profile file; a bare name lies in the Windows folder.
DWORD profile_path(LPCWSTR file, std::string* out) {
  std::u16string_view name = platform::view(file);
  if (name.empty()) return ERROR_INVALID_PARAMETER;
  // One slash, backslash or colon is enough to count as a folder: "test.ini" goes to the Windows
  // folder, ".\test.ini" straight to resolve_path.
  if (name.find_first_of(u"\\/:") == std::u16string_view::npos) {
    WCHAR dir[MAX_PATH];
    DWORD n = GetWindowsDirectoryW(dir, MAX_PATH);
    // GetWindowsDirectoryW answers the size it needs when the buffer is too short, so a count of
    // MAX_PATH or more means dir holds no usable path.
    if (n == 0 || n >= MAX_PATH) return ERROR_PATH_NOT_FOUND;
    return platform::resolve_path(std::u16string(dir) + u"/" + std::u16string(name), out);
  }
  return platform::resolve_path(name, out);
}

// Loads a profile; a missing file is an empty profile.
bool load(const std::string& path, platform::ProfileDocument* profile) {
  std::string bytes;
  DWORD e = platform::read_file(path, &bytes);
  // Other errors must not pass for an empty profile: a writer would then replace a file it could
  // not read with one holding just its own key.
  if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return false;
  profile->parse(platform::ProfileDocument::decode(bytes));
  return true;
}

// Takes off one matching pair: "'a'" in double quotes keeps its single ones. The length check
// stops a lone quote from counting as both opening and closing.
std::u16string unquote(const std::u16string& v) {
  if (v.size() >= 2 && (v[0] == u'"' || v[0] == u'\'') && v.back() == v[0])
    return v.substr(1, v.size() - 2);
  return v;
}

// Needs size to be at least 1, as size - 1 would wrap at 0; the callers return before that. Five
// characters into a size of 4 give three, a terminator and the answer 3.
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
  // The names bring their own terminators, so one more cell is enough: "one" and "two" make 8
  // characters and need a size of 9.
  if (all.size() + 1 <= size) {
    all.copy(buffer, all.size());
    buffer[all.size()] = 0;
    // An empty list has no name to bring the first terminator, so the second is written here where
    // there is room.
    if (all.empty() && size > 1) buffer[1] = 0;
    return static_cast<DWORD>(all.size());
  }
  if (size < 2) {
    buffer[0] = 0;
    return 0;
  }
  // With a size of 6, "one" and "two" leave "one", its terminator and two more; the answer is 4.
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
  platform::ProfileDocument profile;
  std::string path;
  DWORD e = profile_path(file, &path);
  // A refused path or an unreadable file reads as an empty profile, so the caller still gets the
  // default or an empty list. The path error remains the last error for a list; a lookup that
  // falls back to the default sets its own.
  if (e != ERROR_SUCCESS || !load(path, &profile)) {
    if (e != ERROR_SUCCESS) SetLastError(e);
    profile = platform::ProfileDocument();
  }
  // The section is tested before the key, so two nulls list the sections.
  if (section == nullptr) return copy_list(profile.sections(), buffer, size);
  if (key == nullptr) {
    auto keys = profile.keys(platform::view(section));
    return copy_list(keys ? *keys : std::vector<std::u16string>(), buffer, size);
  }
  auto value = profile.get(platform::view(section), platform::view(key));
  // Quotes are taken off on reading only; the document keeps them, and a later write of another
  // key leaves them in the file.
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
  // The wide call gets a large buffer of its own so that the cut to the caller's size is made
  // after conversion, in bytes: one wide character may become two bytes or more.
  std::u16string wide(65536, u'\0');
  DWORD n = GetPrivateProfileStringW(ws.get(), wk.get(), wd.get(), wide.data(),
                                     static_cast<DWORD>(wide.size()), wf.get());
  bool list = section == nullptr || key == nullptr;
  // The length n is passed along because a list has terminators inside it, where a plain string
  // would end.
  std::string narrow = platform::to_multibyte(std::u16string_view(wide.data(), n));
  return list ? copy_joined(narrow, buffer, size) : copy_value(narrow, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT default_value, LPCWSTR file) {
  std::string path;
  platform::ProfileDocument profile;
  // All these failures give the default without setting an error here. A negative default goes
  // through UINT and is itself again once cast back to INT.
  if (section == nullptr || key == nullptr || profile_path(file, &path) != ERROR_SUCCESS ||
      !load(path, &profile))
    return static_cast<UINT>(default_value);
  auto value = profile.get(platform::view(section), platform::view(key));
  if (!value) return static_cast<UINT>(default_value);
  // Trimmed again because blanks inside the quotes survive the first trim.
  std::u16string t = platform::ProfileDocument::trim(unquote(*value));
  // At least one character must follow the prefix; a bare "0x" goes to _wtoi and gives 0.
  if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
    UINT n = 0;
    for (std::size_t i = 2; i < t.size(); ++i) {
      char16_t c = t[i];
      int d = (c >= '0' && c <= '9')   ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : -1;
      // Reading stops at the first character that is no hexadecimal digit: "0x1G" gives 1.
      if (d < 0) break;
      // Unsigned arithmetic wraps, so of more than eight digits the last eight count: 0x123456789
      // gives 0x23456789.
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
  // Writers of one profile take turns on its folder. A missing folder is
  // not made (nor anything in its place): the write fails, as the file
  // cannot be created there.
  const std::size_t slash = path.find_last_of('/');
  // "/x.ini" has its slash at 0 and needs "/", since cutting there would leave an empty name.
  const std::string folder = slash == std::string::npos ? std::string(".")
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  // The lock comes before the load, so the document includes what the previous writer stored;
  // loading first could write old lines back over it.
  platform::FileLock lock(folder, platform::FileLock::Kind::kFolder);
  if (!lock.locked()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  platform::ProfileDocument profile;
  if (!load(path, &profile)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // A null key wins over any value. Removing what is not there changes no line, yet the file is
  // still written and the call succeeds.
  if (key == nullptr)
    profile.remove_section(platform::view(section));
  else if (value == nullptr)
    profile.remove_key(platform::view(section), platform::view(key));
  else if (!profile.set(platform::view(section), platform::view(key), platform::view(value))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The whole file is written anew, so a UTF-16 or ANSI file is UTF-8 after its first successful
  // write.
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
