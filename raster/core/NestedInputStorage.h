// A window of `length` bytes that starts at another storage's current
// position. It reads and moves that storage itself and assumes nobody else
// moves it meanwhile; deleting the window leaves the storage open where it is.
#pragma once

#include <cstdint>

#include "raster/core/MovableInputStreamBound.h"
#include "raster/core/StorageClamp.h"
#include "raster/core/StreamDecorator.h"

class NestedInputStorage : public MovableInputStreamBound<StreamDecorator<InputStorage>> {
 public:
  NestedInputStorage(InputStorage* wrapped, int64_t length)
      : MovableInputStreamBound(
            wrapped, start_of(wrapped),
            rst_clamp_target(start_of(wrapped), length, start_of(wrapped), INT64_MAX)) {}

 private:
  static int64_t start_of(InputStorage* wrapped) { return wrapped ? wrapped->tell() : 0; }
};
