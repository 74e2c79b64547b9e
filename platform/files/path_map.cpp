#include "platform/files/path_map.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/system/system_root.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace platform {
namespace {

std::atomic<bool> g_file_system_drive{false};

std::mutex& allowed_mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& allowed() {
  static std::vector<std::string> folders;
  return folders;
}

// The allowed folders whose resolved form is in allowed() as well.
std::vector<std::string>& resolved_allowed() {
  static std::vector<std::string> folders;
  return folders;
}

// True when `path` is `base` or lies below it.
bool within(const std::string& path, const std::string& base) {
  if (base == "/") return true;
  return path.compare(0, base.size(), base) == 0 &&
         (path.size() == base.size() || path[base.size()] == '/');
}

std::string real(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// The resolved form of a root or allowed folder. Kept by each thread: a
// folder under which files are looked up is not moved during a process, and
// a stale entry could only name a place inside the folder as it was.
// Folders that do not exist yet are not kept.
std::string real_folder(const std::string& folder) {
  thread_local std::vector<std::pair<std::string, std::string>> known;
  for (const auto& [path, resolved] : known)
    if (path == folder) return resolved;
  std::string resolved = real(folder);
  if (resolved.empty()) return resolved;
  if (known.size() >= 16) known.erase(known.begin());
  known.emplace_back(folder, resolved);
  return resolved;
}

// The entry of `dir` whose name equals `name` without case, or `name`.
std::string match_case(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return name;
  std::u16string wanted = name_to_utf16(name);
  std::string found = name;
  while (struct dirent* e = ::readdir(d)) {
    if (equal_no_case(name_to_utf16(e->d_name), wanted)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

void allow_folder(const std::string& folder) {
  if (folder.empty() || folder[0] != '/') return;
  // A folder allowed before together with its resolved form needs no second
  // resolving (modules allow theirs at every load).
  auto listed = [](const std::vector<std::string>& list, const std::string& f) {
    for (const std::string& a : list)
      if (a == f) return true;
    return false;
  };
  {
    std::lock_guard<std::mutex> lock(allowed_mutex());
    if (listed(resolved_allowed(), folder)) return;
  }
  std::string r = real(folder);
  std::lock_guard<std::mutex> lock(allowed_mutex());
  for (const std::string& f : {folder, r})
    if (!f.empty() && !listed(allowed(), f)) allowed().push_back(f);
  if (!r.empty() && !listed(resolved_allowed(), folder)) resolved_allowed().push_back(folder);
}

DWORD resolve_path(std::u16string_view path, std::string* out) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  if (path.find(u'\0') != std::u16string_view::npos) return ERROR_INVALID_NAME;
  // The file system's bytes, also those of a name that is not UTF-8, under
  // the real name of a folder the code page cannot spell.
  std::string p = name_to_utf8(real_folder_name(path));
  for (char& c : p)
    if (c == '\\') c = '/';
  const std::string root = system_root();
  const bool file_system = file_system_drive_mapped();
  // On the file-system drive (its letter, or any POSIX path once it is
  // mapped) the path is the file system's own and its top is the base.
  bool whole = false;
  std::string start;
  if (p.size() >= 2 && p[1] == ':' &&
      ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    char drive = static_cast<char>(p[0] | 0x20);
    p = p.substr(2);
    if (file_system && drive == (kFileSystemDrive | 0x20)) {
      whole = true;
    } else {
      start = root + "/" + drive;
      make_directories(start);
    }
  } else {
    whole = file_system;
    if (p[0] != '/') {
      char cwd[PATH_MAX];
      if (::getcwd(cwd, sizeof cwd) == nullptr) return ERROR_PATH_NOT_FOUND;
      start = cwd;
    }
  }
  // Lexical resolution; `..` never climbs above the filesystem's top.
  std::vector<std::string> parts;
  auto push_all = [&parts](const std::string& s) -> bool {
    std::size_t i = 0;
    while (i <= s.size()) {
      std::size_t j = s.find('/', i);
      if (j == std::string::npos) j = s.size();
      std::string part = s.substr(i, j - i);
      if (part == "..") {
        if (parts.empty()) return false;
        parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      i = j + 1;
    }
    return true;
  };
  std::size_t start_depth = 0;
  if (!push_all(start)) return ERROR_ACCESS_DENIED;
  start_depth = parts.size();
  if (!push_all(p)) return ERROR_ACCESS_DENIED;
  // A drive path never climbs out of its drive.
  if (!start.empty() && start.compare(0, root.size(), root) == 0 && parts.size() < start_depth)
    return ERROR_ACCESS_DENIED;
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty()) full.push_back('/');

  std::vector<std::string> bases{whole ? std::string("/") : root};
  if (!whole) {
    std::lock_guard<std::mutex> lock(allowed_mutex());
    bases.insert(bases.end(), allowed().begin(), allowed().end());
  }
  const std::string* base = nullptr;
  for (const std::string& b : bases)
    if (within(full, b) && (base == nullptr || b.size() > base->size())) base = &b;
  if (base == nullptr) return ERROR_ACCESS_DENIED;

  // Below the base, take the existing spelling of each name without case,
  // as the system's own file system compares them: within the system root
  // on every drive, so that two spellings of one of its folders open the
  // same folder (on the file-system drive, outside the root, the names as
  // they are given).
  // The walk notes whether any existing name below the base is a symbolic
  // link, and how far the existing part reaches.
  const bool exact = whole && !within(full, root);
  std::string built = *base == "/" ? std::string() : *base;
  std::size_t pos = built.size();
  std::size_t existing = built.size();
  bool through_link = false;
  while (pos < full.size()) {
    std::size_t next = full.find('/', pos + 1);
    if (next == std::string::npos) next = full.size();
    std::string name = full.substr(pos + 1, next - pos - 1);
    std::string candidate = built + "/" + name;
    struct stat st;
    bool found = ::lstat(candidate.c_str(), &st) == 0;
    if (!found && exact) {
      built += full.substr(pos);
      break;
    }
    if (!found) {
      std::string spelled = match_case(built, name);
      candidate = built + "/" + spelled;
      found = ::lstat(candidate.c_str(), &st) == 0;
      if (!found) {
        built += full.substr(pos);
        break;
      }
    }
    through_link = through_link || S_ISLNK(st.st_mode);
    built = candidate;
    existing = built.size();
    pos = next;
  }
  // Symbolic links must not lead out of the base: the deepest existing
  // ancestor, resolved, has to stay inside the resolved base. Without a link
  // below the base, that ancestor resolves to the resolved base followed by
  // the same names, which lies inside it.
  const std::string real_base = real_folder(*base);
  if (through_link && !real_base.empty()) {
    const std::string probe = built.substr(0, existing);
    // A link that resolves to nothing (dangling, or a loop) could still be
    // followed by a create outside the base: refused as well.
    const std::string real_probe = real(probe.empty() ? "/" : probe);
    if (real_probe.empty() || !within(real_probe, real_base)) return ERROR_ACCESS_DENIED;
  }
  *out = built.empty() ? std::string("/") : built;
  return ERROR_SUCCESS;
}

DWORD resolve_path(LPCWSTR path, std::string* out) {
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  return resolve_path(view(path), out);
}

DWORD resolve_path_ansi(LPCSTR path, std::string* out) {
  if (path == nullptr) return ERROR_INVALID_PARAMETER;
  return resolve_path(std::u16string_view(to_wide(path)), out);
}

std::u16string real_folder_name(std::u16string_view path) {
  std::vector<std::string> folders{system_root()};
  {
    std::lock_guard<std::mutex> lock(allowed_mutex());
    folders.insert(folders.end(), allowed().begin(), allowed().end());
  }
  // The longest folder whose name the trip changes and whose changed name
  // starts the path.
  const std::string* folder = nullptr;
  std::size_t spelled_size = 0;
  for (const std::string& f : folders) {
    if (f.empty() || f == "/") continue;
    const std::u16string name = utf8_to_utf16(f);
    const std::u16string spelled = to_wide(to_multibyte(name));
    if (spelled == name || spelled.size() <= spelled_size ||
        path.compare(0, spelled.size(), spelled) != 0)
      continue;
    if (path.size() > spelled.size() && path[spelled.size()] != u'/' &&
        path[spelled.size()] != u'\\')
      continue;
    folder = &f;
    spelled_size = spelled.size();
  }
  if (folder == nullptr) return std::u16string(path);
  return utf8_to_utf16(*folder) + std::u16string(path.substr(spelled_size));
}

std::string posix_path_ansi(const char* path) {
  if (path == nullptr) return std::string();
  const std::u16string wide = real_folder_name(to_wide(path));
  const bool drive = wide.size() >= 2 && wide[1] == u':' &&
                     ((wide[0] >= u'A' && wide[0] <= u'Z') || (wide[0] >= u'a' && wide[0] <= u'z'));
  if (!drive) return utf16_to_utf8(wide);
  std::string out;
  return resolve_path(std::u16string_view(wide), &out) == ERROR_SUCCESS ? out : std::string();
}

void map_file_system_drive(bool mapped) { g_file_system_drive.store(mapped); }

bool file_system_drive_mapped() { return g_file_system_drive.load(); }

std::string user_file_path(const std::string& name) {
  if (name.empty()) return name;
  // A drive path names the place its drive maps to.
  if (name.size() >= 3 && name[1] == ':' && (name[2] == '\\' || name[2] == '/') &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    std::string out;
    return resolve_path(std::u16string_view(name_to_utf16(name)), &out) == ERROR_SUCCESS ? out
                                                                                         : name;
  }
  std::string path = name;
  if (path[0] != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::string();
    path = std::string(cwd) + "/" + path;
  }
  // The folder as the file system resolves it; the file keeps its name (a
  // link named by the user stays the name shown).
  const std::size_t cut = path.find_last_of('/');
  const std::string leaf = path.substr(cut + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") {
    const std::string whole = real(path);
    return whole.empty() ? path : whole;
  }
  const std::string folder = real(cut == 0 ? std::string("/") : path.substr(0, cut));
  if (folder.empty()) return path;
  return (folder == "/" ? std::string() : folder) + "/" + leaf;
}

DWORD error_from_errno(int e) {
  switch (e) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case EBADF:
      return ERROR_INVALID_HANDLE;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case EINVAL:
      return ERROR_INVALID_PARAMETER;
    case EBUSY:
    case ETXTBSY:
      return ERROR_SHARING_VIOLATION;
    default:
      return ERROR_WRITE_FAULT;
  }
}

}  // namespace platform
