#include "raster/core/FileOutputStorage.h"

#include <fcntl.h>

#include <new>

#include "raster/core/FileInputStorage.h"
#include "raster/core/StorageClamp.h"

bool FileOutputStorage::open(const std::string& path) {
  close();
  return file_.open_path(path, O_WRONLY | O_CREAT | O_TRUNC);
}

int FileOutputStorage::put(int byte) {
  const unsigned char b = static_cast<unsigned char>(byte);
  return write(&b, 1) == 1 ? b : -1;
}

int64_t FileOutputStorage::write(const void* buffer, int64_t n) {
  if (n <= 0) return 0;
  return file_.write_loop(this, buffer, n);
}

bool FileOutputStorage::seek_end() {
  const int64_t s = size();
  return s >= 0 && file_.seek_to(s) == s;
}

// Bytes passed over inside the file keep their values; past the end the file
// grows by zero bytes (a gap that the last written zero byte closes).
int64_t FileOutputStorage::pad(int64_t n) {
  if (n < 1) return 0;
  const int64_t c = tell();
  const int64_t s = size();
  if (c < 0 || s < 0) return 0;
  const int64_t target = rst_clamp_target(c, n, c, INT64_MAX);
  if (target <= s) {
    const int64_t r = file_.seek_to(target);
    return r < 0 ? 0 : r - c;
  }
  if (file_.seek_to(target - 1) < 0) return 0;
  if (put(0) == 0) return target - c;
  // Nothing was added: the position goes back where it was, inside the file.
  file_.seek_to(c);
  return 0;
}

std::unique_ptr<InputStorage> FileOutputStorage::to_input() {
  std::unique_ptr<FileInputStorage> input(new (std::nothrow) FileInputStorage());
  if (input) input->open(file_.path());
  close();
  return input;
}
