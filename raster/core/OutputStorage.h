// Output byte streams: sequential (OutputStream) and positioned
// (OutputStorage). size() is the high-water mark: the highest position written.
// move() never extends a storage; put, write and pad do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "raster/core/InputStorage.h"

class StreamBase {
 public:
  virtual ~StreamBase() = default;
};

class OutputStream : public StreamBase {
 public:
  // True when nothing more can be written.
  virtual bool fail() = 0;
  // Finishes the destination. Default: nothing.
  virtual void close() {}
  // Writes the low eight bits and advances; the byte's value, or -1.
  virtual int put(int byte) = 0;
  // Writes up to n bytes and advances by the count, which it returns; a short
  // count means the destination is full or failed.
  virtual int64_t write(const void* buffer, int64_t n) = 0;
  // Advances n bytes, extending the storage with zero bytes where the
  // position passes its end; bytes passed over inside keep their values.
  // Returns the bytes advanced, 0 for n of 0 or less.
  virtual int64_t pad(int64_t n) = 0;
};

class Unputtable {
 public:
  virtual ~Unputtable() = default;
  // Steps back one byte; false at the start.
  virtual bool unput() = 0;
};

class OutputStorage : public OutputStream, public Unputtable {
 public:
  virtual int64_t tell() = 0;
  virtual int64_t size() = 0;
  virtual bool rewind() = 0;
  virtual bool seek_end() = 0;
  // Clamped to 0..size; returns the distance moved.
  virtual int64_t move(int64_t n) = 0;
  // Default: rewind, then move(pos); returns the position reached.
  virtual int64_t seek(int64_t pos);
  // Default: seek_end, then move(off); returns the distance moved from the end.
  virtual int64_t seek_from_end(int64_t off);
  // A new input storage over the bytes written, at position 0; this storage is
  // closed afterwards, also when none could be made (null then).
  virtual std::unique_ptr<InputStorage> to_input() = 0;

  // Default: move(-1) == -1.
  bool unput() override;
};

// Named (file) storages; readers that need a path test for it.
class Namable {
 public:
  virtual ~Namable() = default;
  // The path given to the last open; empty before the first.
  virtual std::string name() const = 0;
};

// Storages that buffer by themselves; a writer resizes their buffer instead of
// putting another in front of them.
class Bufferable {
 public:
  virtual ~Bufferable() = default;
  virtual int64_t buffer_size() const = 0;
  // Sets the buffer size (at least 1); returns it.
  virtual int64_t resize_buffer(int64_t n) = 0;
  // Exchanges data with the wrapped storage: writes pending bytes (output),
  // refills (input).
  virtual bool sync() = 0;
};
