// Read-only storage over a file on disk, opened by path.
#pragma once

#include <string>

#include "raster/core/InputStorage.h"
#include "raster/core/OutputStorage.h"
#include "raster/core/PosixLowLevelFile.h"

class FileInputStorage : public InputStorage, public Namable {
 public:
  FileInputStorage() = default;

  // Closes what is open, then opens `path` for reading. False when the file
  // cannot be opened; name() still returns the path then.
  bool open(const std::string& path);

  bool fail() override { return !file_.is_open(); }
  void close() override { file_.close_descriptor(); }
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t tell() override { return file_.tell_position(); }
  int64_t move(int64_t n) override { return file_.clamped_move(n); }
  int64_t size() override { return file_.file_size(); }
  bool rewind() override { return file_.seek_to(0) == 0; }
  bool seek_end() override;
  int64_t seek(int64_t pos) override;
  int64_t seek_from_end(int64_t off) override;
  std::string name() const override { return file_.path(); }

 private:
  PosixLowLevelFile file_;
};
