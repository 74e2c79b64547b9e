// A file descriptor opened from a path, with the read and write loops and the
// positioned operations that the file storages share. Offsets are 64-bit end
// to end. Read and write errors of the system are reported as -11
// ("PosixLowLevelIO::read()", "PosixLowLevelIO::write()") with the storage as
// the source; reaching the end of a file is no error.
#pragma once

#include <cstdint>
#include <string>

class PosixLowLevelFile {
 public:
  PosixLowLevelFile() = default;
  ~PosixLowLevelFile();
  PosixLowLevelFile(const PosixLowLevelFile&) = delete;
  PosixLowLevelFile& operator=(const PosixLowLevelFile&) = delete;

  // Opens `path` with the open(2) flags; remembers the path even when the
  // open fails. Closes a descriptor that is open first.
  bool open_path(const std::string& path, int flags);
  void close_descriptor();
  bool is_open() const { return descriptor_ != -1; }
  const std::string& path() const { return path_; }

  // Loops until n bytes came, the end of the file, or an error (reported).
  int64_t read_loop(const void* source, void* buffer, int64_t n);
  // Loops until n bytes went out or an error (reported).
  int64_t write_loop(const void* source, const void* buffer, int64_t n);

  // Current position, or -1.
  int64_t tell_position() const;
  // File size from the descriptor, the position left unchanged; -1 on failure.
  int64_t file_size() const;
  // Sets the position from the start; the position reached, or -1.
  int64_t seek_to(int64_t pos) const;
  // Moves by n clamped to 0..file size; the distance moved (0 on failure).
  int64_t clamped_move(int64_t n) const;

 private:
  int descriptor_ = -1;
  std::string path_;
};
