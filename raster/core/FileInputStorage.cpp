#include "raster/core/FileInputStorage.h"

#include <fcntl.h>

#include "raster/core/StorageClamp.h"

bool FileInputStorage::open(const std::string& path) {
  close();
  return file_.open_path(path, O_RDONLY);
}

int FileInputStorage::get() {
  unsigned char byte = 0;
  return read(&byte, 1) == 1 ? byte : -1;
}

int64_t FileInputStorage::read(void* buffer, int64_t n) {
  if (n <= 0) return 0;
  return file_.read_loop(this, buffer, n);
}

bool FileInputStorage::seek_end() {
  const int64_t s = size();
  return s >= 0 && file_.seek_to(s) == s;
}

// Positions are clamped to the file, so a seek never leaves the position
// before the start or past the end.
int64_t FileInputStorage::seek(int64_t pos) {
  const int64_t s = size();
  if (s < 0) return 0;
  const int64_t r = file_.seek_to(rst_clamp_target(0, pos, 0, s));
  return r < 0 ? 0 : r;
}

int64_t FileInputStorage::seek_from_end(int64_t off) {
  const int64_t s = size();
  if (s < 0) return 0;
  const int64_t r = file_.seek_to(rst_clamp_target(s, off, 0, s));
  return r < 0 ? 0 : r - s;
}
