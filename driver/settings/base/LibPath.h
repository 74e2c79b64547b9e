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

// The clock that times file changes, in nanoseconds since the epoch: the
// coarse clock, below which no file time lies. A test may put a clock of its
// own in its place (null: the real one again).
std::int64_t LibFileClock();
void LibSetFileClockForTest(std::int64_t (*clock)());

// The time granularity of the file system that gave `stamp`, in
// nanoseconds: the largest power of ten up to a second that divides its
// change time, and two seconds for a change time of whole seconds (file
// systems that keep whole or even seconds). Never finer than the truth, so
// that times cut to it never lie above the file system's own.
std::int64_t LibFileTimeGranularity(const LibFileStamp& stamp);

// True when the file's last change lies in an earlier tick than `clock`,
// counted at the file system's time granularity: every change at `clock` or
// later then gives another stamp. Two changes within one tick may leave the
// same times, so a stamp whose change lies in the tick of `clock` does not
// yet tell contents apart.
bool LibFileSettledAt(const LibFileStamp& stamp, std::int64_t clock);
// The same at the present time: a file read from now on may be kept by its
// stamp.
bool LibFileSettled(const LibFileStamp& stamp);

// A regular file of at most `maxSize` bytes, opened for reading with its
// stamp taken, and the clock read before it was opened; closed at the end of
// the object.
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
  // True when the file had not changed since before it was opened, at the
  // file system's time granularity: while Unchanged() then holds, what was
  // read is what the stamp stands for, even where changes during the read
  // left the file's times as they were.
  bool SettledBeforeOpen() const { return LibFileSettledAt(stamp_, opened_); }

 private:
  int fd_ = -1;
  LibFileStamp stamp_;
  std::int64_t opened_ = 0;  // the file clock before the open
};

// Reads a whole regular file of at most `maxSize` bytes; false when it is
// missing, unreadable, not a regular file or larger.
bool LibReadWholeFile(const WCHAR* path, std::size_t maxSize, std::vector<std::uint8_t>* bytes);
