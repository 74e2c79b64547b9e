#include "raster/core/PosixLowLevelFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/StorageClamp.h"

namespace {

// One system call moves at most this much, so counts stay far from the
// limits of ssize_t on every platform.
constexpr int64_t kMaxChunk = int64_t{1} << 30;

}  // namespace

PosixLowLevelFile::~PosixLowLevelFile() { close_descriptor(); }

bool PosixLowLevelFile::open_path(const std::string& path, int flags) {
  close_descriptor();
  path_ = path;
  // An empty file is not truncated: on ext4 a truncation marks the file to
  // be written back when it is closed, so a short-lived work file would get
  // disk blocks, and its delete would wait on that write and on the freeing
  // of the blocks. A file with bytes in it is emptied after the open.
  const bool truncate = (flags & O_TRUNC) != 0;
  do {
    descriptor_ = ::open(path.c_str(), (flags & ~O_TRUNC) | O_CLOEXEC, 0644);
  } while (descriptor_ == -1 && errno == EINTR);
  if (descriptor_ == -1 || !truncate) return descriptor_ != -1;
  struct stat st;
  if (::fstat(descriptor_, &st) != 0 ||
      (S_ISREG(st.st_mode) && st.st_size > 0 && ::ftruncate(descriptor_, 0) != 0)) {
    close_descriptor();
    return false;
  }
  return true;
}

void PosixLowLevelFile::close_descriptor() {
  if (descriptor_ == -1) return;
  ::close(descriptor_);
  descriptor_ = -1;
}

int64_t PosixLowLevelFile::read_loop(const void* source, void* buffer, int64_t n) {
  int64_t remaining = n;
  auto* out = static_cast<unsigned char*>(buffer);
  while (remaining > 0) {
    const int64_t chunk = remaining < kMaxChunk ? remaining : kMaxChunk;
    const ssize_t r = ::read(descriptor_, out, static_cast<size_t>(chunk));
    if (r > 0) {
      out += r;
      remaining -= r;
      continue;
    }
    if (r == 0) break;
    if (errno == EINTR) continue;
    const int64_t delivered = n - remaining;
    rst_report(source, RST_STATUS_IO_ERROR, "PosixLowLevelIO::read()");
    return delivered;
  }
  return n > 0 ? n - remaining : 0;
}

int64_t PosixLowLevelFile::write_loop(const void* source, const void* buffer, int64_t n) {
  int64_t remaining = n;
  const auto* in = static_cast<const unsigned char*>(buffer);
  while (remaining > 0) {
    const int64_t chunk = remaining < kMaxChunk ? remaining : kMaxChunk;
    const ssize_t r = ::write(descriptor_, in, static_cast<size_t>(chunk));
    if (r > 0) {
      in += r;
      remaining -= r;
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    // A write that makes no progress is a failure too, or it would be lost.
    const int64_t written = n - remaining;
    rst_report(source, RST_STATUS_IO_ERROR, "PosixLowLevelIO::write()");
    return written;
  }
  return n > 0 ? n - remaining : 0;
}

int64_t PosixLowLevelFile::tell_position() const { return ::lseek(descriptor_, 0, SEEK_CUR); }

int64_t PosixLowLevelFile::file_size() const {
  struct stat st;
  if (::fstat(descriptor_, &st) != 0) return -1;
  return st.st_size;
}

int64_t PosixLowLevelFile::seek_to(int64_t pos) const {
  if (pos < 0) return -1;
  return ::lseek(descriptor_, pos, SEEK_SET);
}

int64_t PosixLowLevelFile::clamped_move(int64_t n) const {
  if (n == 0) return 0;
  const int64_t c = tell_position();
  const int64_t e = file_size();
  if (c < 0 || e < 0) return 0;
  const int64_t r = seek_to(rst_clamp_target(c, n, 0, e));
  return r < 0 ? 0 : r - c;
}
