// Window of a fixed length over another input storage, starting at a fixed
// offset of it; positions are relative to the window. The wrapped storage is
// not owned and is positioned only when bytes are fetched, so moving inside
// the window never fails.
#pragma once

#include <cstdint>

#include "raster/core/InputStorage.h"

class PlacedInputWindow : public InputStorage {
 public:
  // The window is clamped to the bytes the storage has from `start` on.
  PlacedInputWindow(InputStorage* base, int64_t start, int64_t length);

  bool fail() override { return base_->fail(); }
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t tell() override { return position_; }
  int64_t move(int64_t n) override;
  int64_t size() override { return length_; }
  bool rewind() override;
  bool seek_end() override;

  int64_t start() const { return start_; }

 private:
  // Brings the wrapped storage to the window position; false when it cannot.
  bool place();

  InputStorage* base_;
  int64_t start_;
  int64_t length_;
  int64_t position_ = 0;
};
