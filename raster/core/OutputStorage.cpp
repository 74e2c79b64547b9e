/*
 * Composes seeking and stepping back from rewind, seek_end and move; after rewinding, distance
 * equals position.
 */
#include "raster/core/OutputStorage.h"

int64_t OutputStorage::seek(int64_t pos) {
  rewind();
  return move(pos);
}

int64_t OutputStorage::seek_from_end(int64_t off) {
  seek_end();
  return move(off);
}

bool OutputStorage::unput() { return move(-1) == -1; }
