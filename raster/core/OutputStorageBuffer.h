// Buffered output decorator: collects small writes in a memory buffer and
// hands them to the wrapped storage in large pieces; requests of at least the
// buffer's capacity go straight through. The buffer holds the window
// [data_base, data_end) of pending bytes; while it is not empty the wrapped
// storage stands at data_base, else at the position.
//
// Every byte reaches the wrapped storage at sync(), which close(), the
// destructor, rewind, seek_end (and so seek, seek_from_end), to_input,
// flushed_size and any move outside the window perform. size() counts
// pending bytes. The wrapped storage is never closed or deleted.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/OutputStorage.h"
#include "raster/core/StreamDecorator.h"

class OutputStorageBuffer : public StreamDecorator<OutputStorage>, public Bufferable {
 public:
  // A capacity below 1 or a buffer that cannot be allocated leaves the
  // decorator unbuffered (valid() false), every request going straight through.
  OutputStorageBuffer(OutputStorage* wrapped, int64_t capacity);
  ~OutputStorageBuffer() override;

  bool valid() const { return buffer_ != nullptr; }

  void close() override { sync(); }
  int put(int byte) override;
  int64_t write(const void* buffer, int64_t n) override;
  int64_t pad(int64_t n) override;
  int64_t tell() override { return position_; }
  // Bytes written so far, pending bytes included.
  int64_t size() override { return logical_size_; }
  bool rewind() override;
  bool seek_end() override;
  int64_t move(int64_t n) override;
  // rewind or seek_end, then move: both sync first.
  int64_t seek(int64_t pos) override { return OutputStorage::seek(pos); }
  int64_t seek_from_end(int64_t off) override { return OutputStorage::seek_from_end(off); }
  // Takes back the last pending byte (it is not written); otherwise steps back.
  bool unput() override;
  // Syncs, then hands over the wrapped storage's bytes.
  std::unique_ptr<InputStorage> to_input() override;
  // Syncs, then the wrapped storage's size.
  int64_t flushed_size();

  int64_t buffer_size() const override { return capacity_; }
  // Pending bytes that no longer fit are written first, so nothing is lost.
  int64_t resize_buffer(int64_t n) override;
  bool sync() override;
  // Forgets the pending bytes without writing them (after a failed sync).
  void drop_pending() { position_ = data_end_ = data_base_; }

 private:
  bool window_empty() const { return data_end_ <= data_base_; }
  void raise_size(int64_t p) {
    if (p > logical_size_) logical_size_ = p;
  }
  // Writes n > 0 bytes from `source`, or zero bytes when it is null.
  int64_t write_step(const void* source, int64_t n);

  std::unique_ptr<uint8_t[]> buffer_;
  int64_t capacity_ = 0;
  int64_t position_ = 0;
  int64_t data_base_ = 0;
  int64_t data_end_ = 0;
  int64_t logical_size_ = 0;
};
