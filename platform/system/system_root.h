// The system root: the one folder under which the registry, the printers, the
// spool folder and the temporary folder live. KRT_ROOT names it; without it,
// ${XDG_STATE_HOME:-$HOME/.local/state}/znkrt. Tests give each case its own
// root with ScopedTestRoot.
#pragma once

#include <string>

namespace platform {

// Absolute POSIX path without a trailing slash.
std::string system_root();
// Replaces the root for this process (an empty path returns to the default).
void set_system_root(const std::string& path);

// Creates a folder and its parents (mode 0700 for new ones); true when it
// exists afterwards.
bool make_directories(const std::string& path);

// A fresh, empty root in a new temporary folder for the lifetime of the object;
// the previous root comes back and the folder is removed at the end.
class ScopedTestRoot {
 public:
  ScopedTestRoot();
  ~ScopedTestRoot();
  ScopedTestRoot(const ScopedTestRoot&) = delete;
  ScopedTestRoot& operator=(const ScopedTestRoot&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// Removes a folder tree (best effort; used for test roots).
void remove_tree(const std::string& path);

}  // namespace platform
