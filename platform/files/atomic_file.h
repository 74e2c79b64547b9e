// Stored state written safely: whole-file reads, atomic replacement (a new
// file beside the old one, written whole, then renamed over it) and an
// exclusive lock between processes and threads (flock on a lock file or
// folder).
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win.h"

namespace platform {

// ERROR_SUCCESS with the bytes, ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND
// when absent, another code on a read failure. Files above `limit` bytes are
// refused with ERROR_FILE_INVALID.
DWORD read_file(const std::string& path, std::string* out,
                std::size_t limit = std::size_t{256} << 20);
// Reads up to `size` bytes from an open descriptor into *out (cut to what
// was read); true when all of them came.
bool read_descriptor(int fd, std::size_t size, std::string* out);
// Copies what is left to read of descriptor `in` to `out`; false (errno
// set) when a read or a write fails.
bool copy_descriptor(int in, int out);
// How a replacement reaches the disk. Readers see either the old file or
// the new one whole in both cases; kLater leaves the new bytes to the page
// cache, so a crash of the machine (not of the process) before the next
// sync_file may lose the change, and the writer saves an fsync.
enum class FileSync { kNow, kLater };
DWORD write_file_atomic(const std::string& path, std::string_view bytes,
                        FileSync when = FileSync::kNow);
// Puts `bytes` at `path` as write_file_atomic does with FileSync::kLater,
// but by exchanging the names of the new file and the old one, so that the
// old file is not freed by the replacement: it is left under the name in
// *displaced, for the caller to delete or keep. On ext4 a file renamed over
// another is written to the disk at once, and freeing the blocks of the one
// it replaced waits on the disk (a discard on file systems mounted with
// it); a file replaced often by one that is deleted again before the page
// cache writes it back costs neither. *displaced is empty when no file was
// at the path (or the file system cannot exchange names): the new file was
// renamed into place.
DWORD write_file_exchanging(const std::string& path, std::string_view bytes,
                            std::string* displaced);
// Forces a file and its entry in its folder to the disk; ERROR_SUCCESS also
// when the file does not exist.
DWORD sync_file(const std::string& path);

class FileLock {
 public:
  enum class Kind {
    kFolderOrFile,  // a folder as it is, else a lock file, created when missing
    kFolder,        // an existing folder only; nothing is created
  };
  // Locks `path` as `kind` says; locked() is false when it cannot.
  explicit FileLock(const std::string& path, Kind kind = Kind::kFolderOrFile);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
