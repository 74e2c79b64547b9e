/*
 * Finds the system root, makes folders under it and refuses those that belong to another user or
 * that others may write. system_root answers the override if one is set and otherwise works the
 * path out from the environment at each call. The override is shared by the process and guarded by
 * one mutex, which system_root and set_system_root lock themselves, so they must not be called
 * with it held. make_directories applies folder_problem along one path, and check_system_root
 * applies it to the root and its direct subfolders.
 */
#include "platform/system/system_root.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex& root_mutex() {
  static std::mutex m;
  return m;
}

// Empty means that no override is set. Callers hold root_mutex while they use the reference.
std::string& root_override() {
  static std::string path;
  return path;
}

// The user's home folder: HOME, else the password database's entry of the
// user; empty when neither names an absolute folder.
std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when it has no figure to suggest, and the buffer then starts at 16384
  // bytes.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  // ERANGE means the entry did not fit. The buffer doubles until it reaches 1 MiB, six times from
  // 16384; the strings of `entry` point into it, so the result is copied out before it goes.
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (std::size_t{1} << 20))
    buffer.resize(buffer.size() * 2);
  if (found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') return found->pw_dir;
  return {};
}

std::string default_root() {
  if (const char* r = std::getenv("KRT_ROOT"); r != nullptr && r[0] == '/') return r;
  std::string base;
  if (const char* x = std::getenv("XDG_STATE_HOME"); x != nullptr && x[0] == '/') {
    base = x;
  } else {
    // Never a folder under the shared temporary folder: without a home
    // there is no default root.
    const std::string home = home_folder();
    if (home.empty()) return {};
    base = home + "/.local/state";
  }
  return base + "/znkrt";
}

// Compares text up to a folder boundary: /a/b lies within /a, but /ab does not, as the character
// after the prefix is no slash. "/" is its own boundary, and an empty folder contains nothing.
bool within(const std::string& path, const std::string& folder) {
  return !folder.empty() && path.compare(0, folder.size(), folder) == 0 &&
         (path.size() == folder.size() || path[folder.size()] == '/' || folder == "/");
}

// What is wrong with a folder of the system root for its user, or empty:
// it must be a folder, the user's own, and writable by no one else.
std::string folder_problem(const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return "is not a folder";
  if (st.st_uid != ::geteuid())
    return "belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  // Any write bit beyond the owner's counts, so 0755 passes, while 0770 and the sticky 1777 do
  // not.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("is writable by ") + ((st.st_mode & S_IWOTH) != 0 ? "others" : "its group") +
           " (mode " + mode + ")";
  }
  return {};
}

std::string strip_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

// The slashes are stripped here because within and make_directories use the root's length as the
// place of the next slash.
std::string system_root() {
  std::lock_guard<std::mutex> lock(root_mutex());
  return strip_slashes(root_override().empty() ? default_root() : root_override());
}

void set_system_root(const std::string& path) {
  std::lock_guard<std::mutex> lock(root_mutex());
  root_override() = path;
}

namespace {

// Makes missing parents first, by recursion that ends at the first path that exists. An existing
// file in that place gives false.
bool make_folders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_folders(path.substr(0, slash))) return false;
  // EEXIST is accepted because another process may make the folder between the two calls; the
  // second stat confirms that it is a folder.
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}

}  // namespace

bool make_directories(const std::string& path) {
  const std::string root = system_root();
  if (!within(path, root)) return make_folders(path);
  if (!make_folders(root)) return false;
  // Within the system root every folder on the way must be the user's own
  // and closed to others before anything is made in it.
  std::size_t end = root.size();
  // For root /r and path /r/a/b, `end` is 2, 4 and then 6: /r, /r/a and /r/a/b are each made if
  // missing and checked before the next one is touched.
  while (true) {
    const std::string folder = path.substr(0, end);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) {
      if (errno != ENOENT || (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) ||
          ::stat(folder.c_str(), &st) != 0)
        return false;
    }
    if (!folder_problem(st).empty()) {
      // No system call failed here, so errno is set by hand to give the caller a reason.
      errno = S_ISDIR(st.st_mode) ? EACCES : ENOTDIR;
      return false;
    }
    if (end >= path.size()) return true;
    end = path.find('/', end + 1);
    if (end == std::string::npos) end = path.size();
  }
}

bool within_system_root(const std::string& path) { return within(path, system_root()); }

bool check_system_root(std::string* problem) {
  problem->clear();
  const std::string root = system_root();
  if (root.empty()) {
    *problem =
        "no system root: HOME is not set and the password database has no home folder for the "
        "user; name one with KRT_ROOT";
    return false;
  }
  struct stat st;
  if (::stat(root.c_str(), &st) != 0 && !make_folders(root)) {
    *problem = "cannot make the system root folder " + root + ": " + std::strerror(errno);
    return false;
  }
  std::string wrong;
  // Looks again because the root may just have been made. `wrong` stays empty only when this stat
  // fails, which the message reports as "is gone".
  if (::stat(root.c_str(), &st) != 0 || !(wrong = folder_problem(st)).empty()) {
    *problem = "the system root folder " + root + " " + (wrong.empty() ? "is gone" : wrong);
    return false;
  }
  DIR* dir = ::opendir(root.c_str());
  if (dir == nullptr) {
    *problem = "cannot read the system root folder " + root + ": " + std::strerror(errno);
    return false;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string folder = root + "/" + name;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (!(wrong = folder_problem(st)).empty()) {
      *problem = "the folder " + folder + " of the system root " + wrong;
      // Leaves the loop instead of returning, so that the directory handle is closed; the message
      // already set makes the answer false.
      break;
    }
  }
  ::closedir(dir);
  return problem->empty();
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

ScopedTestRoot::ScopedTestRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/krt-root-XXXXXX";
  // mkdtemp replaces the X characters in place, so `pattern` becomes the real path. On failure
  // path_ stays empty and the destructor removes nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  {
    // The lock must end with this block: set_system_root takes the same mutex, which is not
    // recursive. Saving the override, not the resolved root, lets a default come back as a
    // default.
    std::lock_guard<std::mutex> lock(root_mutex());
    previous_ = root_override();
  }
  set_system_root(path_);
}

ScopedTestRoot::~ScopedTestRoot() {
  set_system_root(previous_);
  if (!path_.empty()) remove_tree(path_);
}

}  // namespace platform
