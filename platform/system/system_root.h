// The system root: the one folder under which the registry, the printers, the
// spool folder and the temporary folder live. KRT_ROOT names it; without it,
// ${XDG_STATE_HOME:-$HOME/.local/state}/znkrt, the home folder coming from
// the password database when HOME is not set. The root and the folders in it
// are the user's alone: made with mode 0700, and refused when they belong to
// another user or others may write them (check_system_root). Tests give each
// case its own root with ScopedTestRoot.
#pragma once

#include <string>

namespace platform {

// Absolute POSIX path without a trailing slash; empty when there is no
// default (no KRT_ROOT, XDG_STATE_HOME or home folder) and none was set.
std::string system_root();
// Replaces the root for this process (an empty path returns to the default).
void set_system_root(const std::string& path);

// Makes the system root (mode 0700) when it is missing, then checks it and
// each folder in it: each must be a folder of the user's own that neither
// its group nor others may write. False with a message naming the folder and
// what is wrong with it otherwise. Programs call it before using the root.
bool check_system_root(std::string* problem);

// True when the path lies within the system root.
bool within_system_root(const std::string& path);

// Creates a folder and its parents (mode 0700 for new ones); true when it
// exists afterwards. Within the system root it is also false when a folder
// from the root down to the path is another user's or writable by others.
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
