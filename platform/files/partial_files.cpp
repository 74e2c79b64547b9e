#include "platform/files/partial_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// One tracked path. A signal handler may read a slot at any time, on any
// thread, so a slot is a sequence lock: its writer makes the sequence odd,
// changes the path and the live flag, and makes it even again; a reader
// copies them between two equal even readings. Every part is atomic, so
// that no reading races a write.
struct Slot {
  std::atomic<unsigned> sequence{0};
  std::atomic<bool> live{false};
  std::atomic<char> path[kMaxPartialPath + 1]{};
};

Slot g_slots[kMaxPartialFiles];
// The descriptor that holds each live slot's file locked (-1: none); read
// and written with g_writers held, never by a signal handler.
std::array<int, kMaxPartialFiles> g_locks = [] {
  std::array<int, kMaxPartialFiles> none;
  none.fill(-1);
  return none;
}();
// Writers of the slots, one at a time.
std::mutex g_writers;

// How make_partial_file_beside ends the names it gives: the process id, a
// dash, the tag of kTagDigits hexadecimal digits, then kPartSuffix.
constexpr char kPartSuffix[] = ".part";
constexpr std::size_t kTagDigits = 12;
// The longest part of the output's name a partial file's name repeats.
constexpr std::size_t kMaxBaseName = 200;

// While a slot is written, the signals that read the slots are blocked on
// the writing thread: a handler never waits for a write it interrupted, nor
// finds a file made but not yet tracked.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t previous_;
};

// Writes a slot (with g_writers held): the path when given, and the flag.
void write_slot(Slot& slot, const std::string* path, bool live) {
  const unsigned s = slot.sequence.load(std::memory_order_relaxed);
  slot.sequence.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  if (path != nullptr) {
    for (std::size_t i = 0; i <= path->size(); ++i)
      slot.path[i].store(i < path->size() ? (*path)[i] : '\0', std::memory_order_relaxed);
  }
  slot.live.store(live, std::memory_order_relaxed);
  slot.sequence.store(s + 2, std::memory_order_release);
}

// Whether a live slot holds `path` (with g_writers held: nothing changes it).
bool holds(const Slot& slot, const std::string& path) {
  if (!slot.live.load(std::memory_order_relaxed)) return false;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    const char c = i < path.size() ? path[i] : '\0';
    if (slot.path[i].load(std::memory_order_relaxed) != c) return false;
  }
  return true;
}

// Stops tracking the live slot that holds `path` (with g_writers held) and
// answers the descriptor of its lock, -1 when none holds it.
int forget(const std::string& path) {
  int lock = -1;
  for (std::size_t i = 0; i < kMaxPartialFiles; ++i) {
    if (!holds(g_slots[i], path)) continue;
    write_slot(g_slots[i], nullptr, false);
    if (lock >= 0) ::close(lock);
    lock = g_locks[i];
    g_locks[i] = -1;
  }
  return lock;
}

// Makes the new file `path` exclusively and locks it; the descriptor that
// holds the lock, or minus the errno of the failure. Where the file system
// makes files without a name, the file is locked before it takes its name,
// so that no other process ever finds it unlocked; elsewhere it is locked
// just after it is made.
int create_locked(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    char self[48];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::flock(fd, LOCK_EX) == 0 &&
        ::linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return fd;
    ::close(fd);
  }
  // Made by its name, which also tells why it cannot be (a name taken, a
  // folder missing or not writable).
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return -errno;
  ::flock(fd, LOCK_EX);
  return fd;
}

// The process id in a name make_partial_file_beside gave
// (".NAME.PID-TAG.part"); 0 for any other name.
pid_t maker_of(const std::string& name) {
  const std::size_t suffix = sizeof kPartSuffix - 1;
  if (name.size() < 1 + suffix || name[0] != '.' ||
      name.compare(name.size() - suffix, suffix, kPartSuffix) != 0)
    return 0;
  const std::size_t end = name.size() - suffix;
  const std::size_t dot = name.rfind('.', end - 1);
  if (dot == 0 || dot == std::string::npos || end - dot < kTagDigits + 3) return 0;
  const std::size_t dash = end - kTagDigits - 1;
  if (name[dash] != '-') return 0;
  for (std::size_t i = dash + 1; i < end; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return 0;
  std::uint64_t pid = 0;
  for (std::size_t i = dot + 1; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9' || pid > (std::uint64_t{1} << 32)) return 0;
    pid = pid * 10 + std::uint64_t(name[i] - '0');
  }
  return pid > 0 && pid <= std::uint64_t(INT32_MAX) ? pid_t(pid) : 0;
}

// Whether a process of this id runs (one of another user's counts too).
bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

void end_by_signal(int number) {
  remove_partial_files_now();
  // The handler was reset to the default on entry (SA_RESETHAND): the
  // signal, blocked until the handler returns, then ends the process.
  ::raise(number);
}

}  // namespace

int make_partial_file(const std::string& path) {
  const SignalsBlocked blocked;
  const int fd = create_locked(path);
  if (fd < 0) return -fd;
  if (path.size() <= kMaxPartialPath) {
    std::lock_guard<std::mutex> lock(g_writers);
    for (std::size_t i = 0; i < kMaxPartialFiles; ++i) {
      if (g_slots[i].live.load(std::memory_order_relaxed)) continue;
      write_slot(g_slots[i], &path, true);
      g_locks[i] = fd;
      return 0;
    }
  }
  ::close(fd);
  return 0;
}

std::string make_partial_file_beside(const std::string& output, int* error) {
  const std::size_t slash = output.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : output.substr(0, slash);
  std::string base = slash == std::string::npos ? output : output.substr(slash + 1);
  if (base.size() > kMaxBaseName) base.resize(kMaxBaseName);
  reclaim_dead_partial_files(folder);
  static std::atomic<unsigned> serial{0};
  std::random_device seed;
  std::mt19937_64 random((std::uint64_t(seed()) << 32) ^ std::uint64_t(::getpid()) ^
                         (std::uint64_t(serial.fetch_add(1)) << 48));
  int e = EEXIST;
  for (int attempt = 0; attempt < 100 && e == EEXIST; ++attempt) {
    char tail[48];
    std::snprintf(tail, sizeof tail, ".%ld-%012llx%s", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random() >> 16), kPartSuffix);
    std::string name = folder + "/." + base + tail;
    e = make_partial_file(name);
    if (e == 0) return name;
  }
  *error = e;
  return "";
}

int reclaim_dead_partial_files(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    const pid_t maker = maker_of(name);
    if (maker == 0 || maker == ::getpid() || running(maker)) continue;
    const std::string path = folder + "/" + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Held by a living process (one this one cannot see, as in another
    // process namespace): kept.
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino && ::unlink(path.c_str()) == 0)
      ++removed;
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

void untrack_partial_file(const std::string& path) {
  if (path.size() > kMaxPartialPath) return;
  const SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(g_writers);
  const int fd = forget(path);
  if (fd >= 0) ::close(fd);
}

void remove_partial_file(const std::string& path) {
  // Removed before it is forgotten: a signal in between unlinks a name that
  // is gone, which does no harm.
  std::remove(path.c_str());
  untrack_partial_file(path);
}

bool name_partial_file(const std::string& partial, const std::string& output) {
  if (std::rename(partial.c_str(), output.c_str()) != 0) return false;
  if (partial.size() > kMaxPartialPath) return true;
  const SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(g_writers);
  int fd = forget(partial);
  // A tracked output holds the lock of the file it now names.
  for (std::size_t i = 0; i < kMaxPartialFiles && fd >= 0 && output.size() <= kMaxPartialPath;
       ++i) {
    if (!holds(g_slots[i], output)) continue;
    if (g_locks[i] >= 0) ::close(g_locks[i]);
    g_locks[i] = fd;
    fd = -1;
  }
  if (fd >= 0) ::close(fd);
  return true;
}

void remove_partial_files_now() noexcept {
  char path[kMaxPartialPath + 1];
  for (Slot& slot : g_slots) {
    for (;;) {
      const unsigned before = slot.sequence.load(std::memory_order_acquire);
      // Odd: another thread is writing it (this one never is: see
      // SignalsBlocked), which takes a moment.
      if ((before & 1) != 0) continue;
      const bool live = slot.live.load(std::memory_order_relaxed);
      if (live) {
        for (std::size_t i = 0; i <= kMaxPartialPath; ++i) {
          path[i] = slot.path[i].load(std::memory_order_relaxed);
          if (path[i] == '\0') break;
        }
        path[kMaxPartialPath] = '\0';
      }
      std::atomic_thread_fence(std::memory_order_acquire);
      if (slot.sequence.load(std::memory_order_relaxed) != before) continue;
      if (live) ::unlink(path);
      break;
    }
  }
}

void remove_partial_files_on_signals() {
  struct sigaction action {};
  action.sa_handler = end_by_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  for (int s : kSignals) {
    // A signal the process was started to ignore stays ignored.
    struct sigaction previous {};
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
      sigaction(s, &action, nullptr);
  }
}

}  // namespace platform
