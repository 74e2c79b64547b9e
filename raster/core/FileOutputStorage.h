// Write-only storage over a file on disk: opening creates the file or empties
// an existing one. Write errors of the system are reported as -11.
#pragma once

#include <memory>
#include <string>

#include "raster/core/OutputStorage.h"
#include "raster/core/PosixLowLevelFile.h"

class FileOutputStorage : public OutputStorage, public Namable {
 public:
  FileOutputStorage() = default;

  // Closes what is open, then creates or empties `path` (mode 0644).
  bool open(const std::string& path);

  bool fail() override { return !file_.is_open(); }
  void close() override { file_.close_descriptor(); }
  int put(int byte) override;
  int64_t write(const void* buffer, int64_t n) override;
  int64_t pad(int64_t n) override;
  int64_t tell() override { return file_.tell_position(); }
  int64_t size() override { return file_.file_size(); }
  bool rewind() override { return file_.seek_to(0) == 0; }
  bool seek_end() override;
  int64_t move(int64_t n) override { return file_.clamped_move(n); }
  // Reopens the file by its path for reading, then closes this storage.
  std::unique_ptr<InputStorage> to_input() override;
  std::string name() const override { return file_.path(); }

 private:
  PosixLowLevelFile file_;
};
