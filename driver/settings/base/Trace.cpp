/*
 * Appends diagnostic lines to a text file whose path is worked out at the first open and then
 * kept. All state sits in one process-wide TraceState behind a mutex; the functions ending in
 * Locked expect the caller to hold it. Each line opens and closes the log by itself, and when
 * somebody already holds it open, that only moves the user count up and down.
 */
#include "driver/settings/base/Trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "driver/settings/base/LibPath.h"
#include "platform/files/file_api.h"

namespace {

// The formatting buffer of one line, in characters with the terminator.
constexpr std::size_t kFormatBuffer = 520;
// The longest line in bytes after the conversion for the file.
constexpr std::size_t kMaxLineBytes = 1027;

// While fd is at least 0, users is at least 1; both go back to their idle values together.
struct TraceState {
  std::mutex lock;  // keeps lines whole when several threads trace
  TraceLog which = TraceLog::kUserInterface;
  std::string folderOverride;
  bool haveOverride = false;
  std::string path;  // built once, on the first open
  int fd = -1;       // the open log while users hold it
  int users = 0;
  bool unusable = false;  // set for the process when the log cannot be positioned
};

// A function-local static is built on first use, so tracing also works from the constructors of
// other static objects.
TraceState& State() {
  static TraceState state;
  return state;
}

const char* LogFileName(TraceLog which) {
  return which == TraceLog::kGraphics ? "DDI_RM_TRACE_LOG.txt" : "DDI_UI_TRACE_LOG.txt";
}

// Answers 1 with one more user counted, or 0 with the count unchanged, so a failed open must not
// be followed by a close.
int OpenLocked(TraceState& s) {
  if (s.unusable) return 0;
  if (s.path.empty()) {
    std::string folder;
    if (s.haveOverride) {
      folder = s.folderOverride;
    } else {
      char buffer[4096];
      if (TraceMakeLogFolder(buffer, sizeof buffer) == 0) return 0;
      folder = buffer;
    }
    if (folder.empty() || folder.back() != '/') folder += '/';
    s.path = folder + LogFileName(s.which);
  }
  // A log that is already open is shared, even if the path was changed since; the new path takes
  // effect once the last user has closed.
  if (s.fd >= 0) {
    ++s.users;
    return 1;
  }
  // The trace log is the system's own file: the user's alone.
  const int fd = ::open(s.path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return 0;
  // The file is not opened in append mode, so this one seek is what puts new lines behind the old
  // ones.
  if (::lseek(fd, 0, SEEK_END) < 0) {
    ::close(fd);
    s.unusable = true;
    return 0;
  }
  s.fd = fd;
  s.users = 1;
  return 1;
}

int CloseLocked(TraceState& s) {
  if (s.unusable || s.fd < 0) return 0;
  if (--s.users <= 0) {
    ::close(s.fd);
    s.fd = -1;
    s.users = 0;
  }
  return 1;
}

// Continues after a partial write and retries one that a signal interrupted.
void WriteAll(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, bytes, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return;  // lost, as every trace failure
    bytes += done;
    size -= static_cast<std::size_t>(done);
  }
}

}  // namespace

void TraceSelectLog(TraceLog which) {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  // The path contains the file name, so another log needs a new path; choosing the same log again
  // keeps it.
  if (s.which != which) s.path.clear();
  s.which = which;
}

void TraceSetLogFolder(const char* folder) {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  s.haveOverride = folder != nullptr;
  s.folderOverride = folder != nullptr ? folder : "";
  s.path.clear();
}

// Takes no lock itself: TraceAppendLine does, and a std::mutex must not be locked twice by one
// thread.
void TraceWriteF(const char* format, ...) {
  if (format == nullptr) return;
  char line[kFormatBuffer];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf reports the full length even when it had to cut. As 513 is below the buffer's 520, a
  // line that passes here is complete.
  if (length < 0 || static_cast<std::size_t>(length) > kTraceMaxLine) return;
  TraceAppendLine(line);
}

void TraceAppendLine(const char* line) {
  if (line == nullptr) return;
  // Looks at no more than 514 characters, enough to tell that a line is too long.
  const std::size_t length = ::strnlen(line, kTraceMaxLine + 1);
  if (length > kTraceMaxLine || length + 1 > kMaxLineBytes) return;
  // Line and line feed share one buffer so that they go out in a single write when the system
  // takes it whole.
  char bytes[kMaxLineBytes + 1];
  std::memcpy(bytes, line, length);
  bytes[length] = '\n';
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  if (OpenLocked(s) == 0) return;
  WriteAll(s.fd, bytes, length + 1);
  CloseLocked(s);
}

int TraceOpenLog() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  return OpenLocked(s);
}

int TraceCloseLog() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  return CloseLocked(s);
}

// Takes no lock, because OpenLocked calls it with the lock held.
int TraceMakeLogFolder(char* path, std::size_t capacity) {
  if (path == nullptr || capacity == 0) return 0;
  WCHAR windows[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryW(windows, MAX_PATH + 1);
  // A length above MAX_PATH is the size the call would have needed, not a path that was delivered.
  if (length == 0 || length > MAX_PATH) return 0;
  // The drive is the Windows folder's path up to its first backslash.
  std::u16string folder(windows, length);
  // "C:\Windows" becomes "C:", and the loop makes "C:\DEBUG_LOG" and then "C:\DEBUG_LOG\MARLET";
  // the parent comes first because CreateDirectoryW creates one level only.
  const std::size_t cut = folder.find(u'\\');
  if (cut != std::u16string::npos) folder.resize(cut);
  for (const char16_t* part : {u"\\DEBUG_LOG", u"\\MARLET"}) {
    folder += part;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return 0;
    }
  }
  const std::string native = LibNativePath(folder.c_str());
  if (native.size() + 1 > capacity) return 0;
  std::memcpy(path, native.c_str(), native.size() + 1);
  return 1;
}

const char* TraceLogPath() { return State().path.c_str(); }

// The chosen log and the folder override survive; the mark for an unusable log is cleared too.
void TraceResetForTest() {
  TraceState& s = State();
  std::lock_guard guard(s.lock);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.users = 0;
  s.unusable = false;
  s.path.clear();
}
