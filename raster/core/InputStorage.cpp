/*
 * Builds compound positioning from the virtual rewind, seek_end, move, tell and size.
 */
#include "raster/core/InputStorage.h"

int64_t InputStorage::seek(int64_t pos) {
  if (!rewind()) return tell();
  return move(pos);
}

int64_t InputStorage::seek_from_end(int64_t off) {
  if (!seek_end()) return tell() - size();
  // Starting at the end, the distance moved equals position minus size.
  return move(off);
}

bool InputStorage::eof() {
  const int64_t s = size();
  if (s == 0) return true;
  return tell() == s;
}

int64_t InputStorage::skip(int64_t n) { return n > 0 ? move(n) : 0; }

bool InputStorage::unget() { return move(-1) == -1; }
