#include "driver/settings/base/LibPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include "platform/text/wide_string.h"

namespace {

constexpr std::int64_t kSecond = 1000000000;

std::int64_t Nanoseconds(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kSecond + t.tv_nsec;
}

std::atomic<std::int64_t (*)()> g_testClock{nullptr};

// `t` cut down to a multiple of `step` (toward the past, also before 1970).
std::int64_t Floor(std::int64_t t, std::int64_t step) {
  const std::int64_t r = t % step;
  return r < 0 ? t - r - step : t - r;
}

LibFileStamp StampOf(const struct stat& st) {
  LibFileStamp stamp;
  stamp.device = static_cast<std::uint64_t>(st.st_dev);
  stamp.inode = static_cast<std::uint64_t>(st.st_ino);
  stamp.size = static_cast<std::uint64_t>(st.st_size);
  stamp.modified = Nanoseconds(st.st_mtim);
  stamp.changed = Nanoseconds(st.st_ctim);
  return stamp;
}

}  // namespace

std::string LibNativePath(const WCHAR* path) {
  if (path == nullptr) return {};
  std::string native = platform::utf16_to_utf8(path);
  for (char& c : native) {
    if (c == '\\') c = '/';
  }
  return native;
}

LibReadableFile::LibReadableFile(const WCHAR* path, std::size_t maxSize) {
  if (path == nullptr || path[0] == 0) return;
  // The clock first: whatever changes the file from here on gives it a
  // change time of this tick or later.
  opened_ = LibFileClock();
  fd_ = ::open(LibNativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0 ||
      static_cast<std::uint64_t>(st.st_size) > maxSize) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  stamp_ = StampOf(st);
}

LibReadableFile::~LibReadableFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool LibReadableFile::ReadAll(std::uint8_t* destination) const {
  if (fd_ < 0 || (destination == nullptr && stamp_.size > 0)) return false;
  std::uint64_t done = 0;
  while (done < stamp_.size) {
    const ssize_t got =
        ::pread(fd_, destination + done, static_cast<std::size_t>(stamp_.size - done),
                static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::uint64_t>(got);
  }
  return true;
}

bool LibReadableFile::Unchanged() const {
  struct stat st {};
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 && StampOf(st) == stamp_;
}

std::int64_t LibFileClock() {
  if (std::int64_t(*clock)() = g_testClock.load()) return clock();
  // File times are taken from the coarse clock, or at least never below it.
  timespec now{};
  return ::clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 ? Nanoseconds(now) : 0;
}

void LibSetFileClockForTest(std::int64_t (*clock)()) { g_testClock.store(clock); }

std::int64_t LibFileTimeGranularity(const LibFileStamp& stamp) {
  const std::int64_t fraction = stamp.changed - Floor(stamp.changed, kSecond);
  if (fraction == 0) return 2 * kSecond;
  std::int64_t step = 1;
  while (step < kSecond && fraction % (step * 10) == 0) step *= 10;
  return step;
}

bool LibFileSettledAt(const LibFileStamp& stamp, std::int64_t clock) {
  // A change at `clock` or later is timed no earlier than the start of the
  // file system's tick that holds `clock`.
  return clock > 0 && stamp.changed < Floor(clock, LibFileTimeGranularity(stamp));
}

bool LibFileSettled(const LibFileStamp& stamp) { return LibFileSettledAt(stamp, LibFileClock()); }

bool LibReadWholeFile(const WCHAR* path, std::size_t maxSize, std::vector<std::uint8_t>* bytes) {
  if (bytes == nullptr) return false;
  const LibReadableFile file(path, maxSize);
  if (!file.IsOpen()) return false;
  try {
    bytes->resize(static_cast<std::size_t>(file.Stamp().size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  return file.ReadAll(bytes->data());
}
