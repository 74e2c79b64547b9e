// Buffered input decorator: serves small reads from a memory buffer filled in
// large pieces; requests of at least the capacity go straight through. The
// buffer holds the window [data_base, data_end) around the position, and the
// wrapped storage always stands at data_end. A move outside the window
// restarts it empty at the new position.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"
#include "raster/core/StreamDecorator.h"

class InputStorageBuffer : public StreamDecorator<InputStorage>, public Bufferable {
 public:
  // A capacity below 1 or a buffer that cannot be allocated leaves the
  // decorator unbuffered (valid() false).
  InputStorageBuffer(InputStorage* wrapped, int64_t capacity);

  bool valid() const { return buffer_ != nullptr; }

  // Leaves the wrapped storage at this decorator's position, so whoever reads
  // it next goes on where buffered reading stopped, and lets go of it.
  void close() override;
  int get() override;
  int64_t read(void* buffer, int64_t n) override;
  int64_t skip(int64_t n) override { return n > 0 ? move(n) : 0; }
  int64_t tell() override { return position_; }
  int64_t move(int64_t n) override;
  bool rewind() override;
  bool seek_end() override;
  int64_t seek(int64_t pos) override;
  int64_t seek_from_end(int64_t off) override;
  bool eof() override { return InputStorage::eof(); }
  bool unget() override { return InputStorage::unget(); }

  int64_t buffer_size() const override { return capacity_; }
  // A window that no longer fits is dropped (the wrapped storage goes back to
  // the position), so nothing is read past the new buffer.
  int64_t resize_buffer(int64_t n) override;
  // Keeps the unread bytes and fills the rest of the buffer.
  bool sync() override;

 private:
  // Restarts the window empty at the wrapped storage's position.
  void restart_at_wrapped();
  // Reads up to n bytes through the buffer into `destination`; the window
  // starts empty at the position.
  int64_t refill(uint8_t* destination, int64_t n);

  std::unique_ptr<uint8_t[]> buffer_;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
  int64_t data_base_ = 0;
  int64_t data_end_ = 0;
};
