#include "platform/system/system_root.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex& root_mutex() {
  static std::mutex m;
  return m;
}

std::string& root_override() {
  static std::string path;
  return path;
}

std::string default_root() {
  if (const char* r = std::getenv("KRT_ROOT"); r != nullptr && r[0] == '/') return r;
  std::string base;
  if (const char* x = std::getenv("XDG_STATE_HOME"); x != nullptr && x[0] == '/') {
    base = x;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home != nullptr && home[0] == '/' ? home : "/tmp") + "/.local/state";
  }
  return base + "/znkrt";
}

std::string strip_slashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string system_root() {
  std::lock_guard<std::mutex> lock(root_mutex());
  return strip_slashes(root_override().empty() ? default_root() : root_override());
}

void set_system_root(const std::string& path) {
  std::lock_guard<std::mutex> lock(root_mutex());
  root_override() = path;
}

bool make_directories(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !make_directories(path.substr(0, slash)))
    return false;
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST)
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return false;
}

void remove_tree(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

ScopedTestRoot::ScopedTestRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/krt-root-XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  {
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
