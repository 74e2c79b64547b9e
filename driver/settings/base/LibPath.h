// Files that the driver reads whole: its driver data files and its resource
// file, which lie in the driver's own folder. Paths are wide texts; "\" and
// "/" both separate folders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/win_types.h"

// The path as the file system takes it.
std::string LibNativePath(const WCHAR* path);

// What tells one state of a file from another: the file itself (device and
// inode), its size and its modification and change times. A file written
// again, or another file renamed into its place, has another stamp.
struct LibFileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // nanoseconds since the epoch
  std::int64_t changed = 0;
  bool operator==(const LibFileStamp&) const = default;
};

// True when the file was last changed before the present tick of the clock
// that times file changes: every later change then gives another stamp. Two
// changes within one tick may leave the same times, so a stamp taken in the
// tick of the change does not yet tell the contents apart. (File systems
// that keep times coarser than the clock's tick, such as whole seconds, are
// not told apart by this.)
bool LibFileSettled(const LibFileStamp& stamp);

// A regular file of at most `maxSize` bytes, opened for reading with its
// stamp taken; closed at the end of the object.
class LibReadableFile {
 public:
  LibReadableFile(const WCHAR* path, std::size_t maxSize);
  ~LibReadableFile();
  LibReadableFile(const LibReadableFile&) = delete;
  LibReadableFile& operator=(const LibReadableFile&) = delete;

  // False when the file is missing, unreadable, not a regular file or larger.
  bool IsOpen() const { return fd_ >= 0; }
  const LibFileStamp& Stamp() const { return stamp_; }
  // Reads the stamp's size in bytes from the start into `destination`.
  bool ReadAll(std::uint8_t* destination) const;
  // True while the open file's stamp is still the one taken at the open.
  bool Unchanged() const;

 private:
  int fd_ = -1;
  LibFileStamp stamp_;
};

// Reads a whole regular file of at most `maxSize` bytes; false when it is
// missing, unreadable, not a regular file or larger.
bool LibReadWholeFile(const WCHAR* path, std::size_t maxSize, std::vector<std::uint8_t>* bytes);
