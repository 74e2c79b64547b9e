#include "platform/files/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "platform/system/system_root.h"

namespace platform {
namespace {

constexpr char kListFolder[] = "/tmp/jobs";
constexpr char kListSuffix[] = ".list";
// A list being made: named so until it is locked.
constexpr char kNewPrefix[] = ".new-";

// This process's list of its work files under one system root.
struct WorkList {
  std::string root;
  std::string path;
  int fd = -1;
  pid_t owner = 0;
  std::set<std::string> live;
};

std::mutex& list_mutex() {
  static auto* m = new std::mutex;
  return *m;
}

// The list of this process: a child made by fork starts one of its own
// (the parent's stays locked by the parent; a lock taken off in the child
// would be taken off for both).
WorkList& work_list() {
  static auto* list = new WorkList;
  if (list->fd >= 0 && list->owner != ::getpid()) {
    ::close(list->fd);
    *list = WorkList{};
  }
  return *list;
}

bool ends_with(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool within(const std::string& path, const std::string& root) {
  return !root.empty() && path.size() > root.size() + 1 &&
         path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

void append(const WorkList& list, char op, const std::string& path) {
  std::string line = op + path + '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(list.fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// The names a list leaves live: those made and not gone since. A last line
// without its line feed is being written and is not read.
std::set<std::string> read_live(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()))) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  std::set<std::string> live;
  std::size_t i = 0;
  while (true) {
    const std::size_t end = text.find('\n', i);
    if (end == std::string::npos) break;
    if (end > i + 1) {
      const std::string name = text.substr(i + 1, end - i - 1);
      if (text[i] == '+') live.insert(name);
      if (text[i] == '-') live.erase(name);
    }
    i = end + 1;
  }
  return live;
}

// Ends this process's list. A process that ends normally leaves its files
// as it meant to: some outlive it on purpose (the settings file that the
// printing preferences hand to later jobs), the rest are the registered work
// files' clean-up's. Only the lists of processes that died stay behind.
void finish(WorkList& list) {
  if (list.fd < 0) return;
  ::unlink(list.path.c_str());
  ::close(list.fd);
  list = WorkList{};
}

void finish_at_exit() {
  std::lock_guard<std::mutex> lock(list_mutex());
  finish(work_list());
}

// The list of the current system root, made and locked when first needed.
WorkList* list_for(const std::string& root) {
  WorkList& list = work_list();
  if (list.fd >= 0 && list.root == root) return &list;
  finish(list);
  const std::string folder = root + kListFolder;
  if (!make_directories(folder)) return nullptr;
  std::string name = folder + "/" + kNewPrefix + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC | O_APPEND);
  if (fd < 0) return nullptr;
  // Locked before it takes the name that others look at.
  const std::string final_name =
      folder + "/" + std::to_string(::getpid()) + "-" + name.substr(name.size() - 6) + kListSuffix;
  if (::flock(fd, LOCK_EX) != 0 || ::rename(name.c_str(), final_name.c_str()) != 0) {
    ::unlink(name.c_str());
    ::close(fd);
    return nullptr;
  }
  static const bool registered = std::atexit(finish_at_exit) == 0;
  (void)registered;
  list.root = root;
  list.path = final_name;
  list.fd = fd;
  list.owner = ::getpid();
  return &list;
}

}  // namespace

void note_work_file_made(const std::string& path) {
  const std::string root = system_root();
  if (!within(path, root) || path.find('\n') != std::string::npos) return;
  std::lock_guard<std::mutex> lock(list_mutex());
  WorkList* list = list_for(root);
  if (list == nullptr) return;
  append(*list, '+', path);
  list->live.insert(path);
}

void note_work_file_gone(const std::string& path) {
  std::lock_guard<std::mutex> lock(list_mutex());
  WorkList& list = work_list();
  if (list.fd < 0 || list.live.erase(path) == 0) return;
  append(list, '-', path);
}

void note_work_file_moved(const std::string& from, const std::string& to) {
  {
    std::lock_guard<std::mutex> lock(list_mutex());
    if (work_list().live.count(from) == 0) return;
  }
  // The new name first: a process killed in between leaves both names
  // listed, and both are its own.
  note_work_file_made(to);
  note_work_file_gone(from);
}

int reclaim_dead_work_files() {
  const std::string root = system_root();
  if (root.empty()) return 0;
  const std::string folder = root + kListFolder;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (ends_with(name, kListSuffix) || name.rfind(kNewPrefix, 0) == 0) names.push_back(name);
  }
  ::closedir(dir);
  struct Dead {
    std::string path;
    int fd;
    std::set<std::string> files;
  };
  std::vector<Dead> dead;
  std::set<std::string> held;  // listed by a living process
  {
    std::lock_guard<std::mutex> lock(list_mutex());
    held = work_list().live;
  }
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // Living: its files stay, whatever a dead list says of them.
      std::set<std::string> live = read_live(fd);
      held.insert(live.begin(), live.end());
      ::close(fd);
      continue;
    }
    // A list still named as new lists nothing yet.
    if (name.rfind(kNewPrefix, 0) == 0) {
      ::unlink(path.c_str());
      ::close(fd);
      continue;
    }
    dead.push_back({path, fd, read_live(fd)});
  }
  int deleted = 0;
  for (Dead& d : dead) {
    for (const std::string& file : d.files) {
      if (!within(file, root) || held.count(file) != 0) continue;
      if (::unlink(file.c_str()) == 0) ++deleted;
    }
    ::unlink(d.path.c_str());
    ::close(d.fd);
  }
  return deleted;
}

}  // namespace platform
