// Writes a fuzzer's input to a file of its own for targets whose parser reads
// a path; the file is named after the target and the process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Removes the input file when the program ends.
struct FuzzFileRemover {
  const std::string& path;
  ~FuzzFileRemover() { unlink(path.c_str()); }
};

// Replaces the file's contents with data and returns its path.
inline const std::string& fuzz_write_file(const char* target, const uint8_t* data, size_t size) {
  static const std::string path =
      std::string("/tmp/") + target + "_fuzz." + std::to_string(getpid());
  static const FuzzFileRemover remover{path};
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  close(fd);
  return path;
}
