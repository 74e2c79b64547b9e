#include "platform/files/partial_files.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>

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
// Writers of the slots, one at a time.
std::mutex g_writers;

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

void end_by_signal(int number) {
  remove_partial_files_now();
  // The handler was reset to the default on entry (SA_RESETHAND): the
  // signal, blocked until the handler returns, then ends the process.
  ::raise(number);
}

}  // namespace

int make_partial_file(const std::string& path) {
  const SignalsBlocked blocked;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  if (path.size() > kMaxPartialPath) return 0;
  std::lock_guard<std::mutex> lock(g_writers);
  for (Slot& slot : g_slots) {
    if (slot.live.load(std::memory_order_relaxed)) continue;
    write_slot(slot, &path, true);
    break;
  }
  return 0;
}

void untrack_partial_file(const std::string& path) {
  if (path.size() > kMaxPartialPath) return;
  const SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(g_writers);
  for (Slot& slot : g_slots)
    if (holds(slot, path)) write_slot(slot, nullptr, false);
}

void remove_partial_file(const std::string& path) {
  // Removed before it is forgotten: a signal in between unlinks a name that
  // is gone, which does no harm.
  std::remove(path.c_str());
  untrack_partial_file(path);
}

bool name_partial_file(const std::string& partial, const std::string& output) {
  if (std::rename(partial.c_str(), output.c_str()) != 0) return false;
  untrack_partial_file(partial);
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
