/*
 * Reads, copies, replaces, syncs and locks whole files through POSIX descriptors, with errno
 * values turned into Windows error codes. Both replacing writers first put the bytes in a
 * temporary file beside the target and then change names, so a failed write leaves the target
 * untouched. Their renames alone do not reach the disk: a caller that needs the change to survive
 * a machine crash follows them with sync_file, which also syncs the folder.
 */
#include "platform/files/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/files/path_map.h"

namespace platform {

DWORD read_file(const std::string& path, std::string* out, std::size_t limit) {
  out->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_FILE_NOT_FOUND : error_from_errno(errno);
  struct stat st;
  // The size is checked before memory is taken for it, and a folder or device gets the same code
  // as a file over the limit.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return ERROR_FILE_INVALID;
  }
  read_descriptor(fd, static_cast<std::size_t>(st.st_size), out);
  ::close(fd);
  return ERROR_SUCCESS;
}

bool read_descriptor(int fd, std::size_t size, std::string* out) {
  out->resize(size);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, out->data() + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 means that the file ended before `size` bytes came; the text is then cut to
    // what was read and the answer is false.
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out->resize(done);
  return done == size;
}

bool copy_descriptor(int in, int out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    // A write may take fewer bytes than offered, so the rest of the block is offered again before
    // the next read.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      done += w;
    }
  }
}

namespace {

// Writes `bytes` whole to a new file beside `path`, named in *tmp; an errno
// value, 0 on success. A file that could not be written whole is deleted.
int write_new_beside(const std::string& path, std::string_view bytes, FileSync when,
                     std::string* tmp) {
  *tmp = path + ".~newXXXXXX";
  // mkstemp fills in the X's within *tmp itself and creates the file with mode 0600. The name lies
  // in the target's folder because a rename cannot cross file systems.
  int fd = ::mkstemp(tmp->data());
  if (fd < 0) return errno;
  std::size_t done = 0;
  int e = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      e = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (e == 0 && when == FileSync::kNow && ::fsync(fd) != 0) e = errno;
  // A failed close can be the first report of a lost write, so it counts, but it does not hide an
  // earlier error.
  if (::close(fd) != 0 && e == 0) e = errno;
  if (e != 0) ::unlink(tmp->c_str());
  return e;
}

// The temporary file is created new, so ENOENT here can only mean that its folder is missing.
DWORD error_of_new(int e) { return e == ENOENT ? ERROR_PATH_NOT_FOUND : error_from_errno(e); }

}  // namespace

DWORD write_file_atomic(const std::string& path, std::string_view bytes, FileSync when) {
  std::string tmp;
  int e = write_new_beside(path, bytes, when, &tmp);
  if (e != 0) return error_of_new(e);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    e = errno;
    ::unlink(tmp.c_str());
    return error_from_errno(e);
  }
  return ERROR_SUCCESS;
}

DWORD write_file_exchanging(const std::string& path, std::string_view bytes,
                            std::string* displaced) {
  displaced->clear();
  std::string tmp;
  int e = write_new_beside(path, bytes, FileSync::kLater, &tmp);
  if (e != 0) return error_of_new(e);
  if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    *displaced = std::move(tmp);
    return ERROR_SUCCESS;
  }
  // No file at the path yet, or a file system that cannot exchange names.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    e = errno;
    ::unlink(tmp.c_str());
    return error_from_errno(e);
  }
  return ERROR_SUCCESS;
}

DWORD sync_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ERROR_SUCCESS : error_from_errno(errno);
  int e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  if (e != 0) return error_from_errno(e);
  // The rename that put the file in place lives in the folder.
  std::size_t slash = path.find_last_of('/');
  // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return error_from_errno(errno);
  e = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return e == 0 ? ERROR_SUCCESS : error_from_errno(e);
}

FileLock::FileLock(const std::string& path, Kind kind) {
  struct stat st;
  if (kind == Kind::kFolder || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
    fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  else
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // The call waits until the present holder lets go; a signal that interrupts the wait starts it
  // again.
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  // Closing the descriptor releases the lock. The lock file stays, so that later lockers meet on
  // the same inode.
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace platform
