// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class RstTestTempDir {
 public:
  RstTestTempDir();
  ~RstTestTempDir();
  RstTestTempDir(const RstTestTempDir&) = delete;
  RstTestTempDir& operator=(const RstTestTempDir&) = delete;

  const std::string& path() const { return path_; }
  // Path of a file in the folder.
  std::string path(const std::string& file) const { return path_ + "/" + file; }
  // Writes a file in the folder; returns its path.
  std::string write_file(const std::string& file, const std::vector<uint8_t>& bytes) const;
  // Reads a whole file; empty when it cannot be read.
  static std::vector<uint8_t> read_file(const std::string& path);

 private:
  std::string path_;
};
