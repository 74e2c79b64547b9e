// Input byte streams: sequential (InputStream), movable (MovableInputStream)
// and positioned (InputStorage). Positions, counts and distances are signed
// 64-bit; byte values are 0..255, -1 for "no byte". Storages are plain
// objects, not nodes: whoever creates one deletes it, and a reader given one
// uses it without owning it. Failures show in results only; the one reported
// stream error is a file read error (-11).
#pragma once

#include <cstdint>

class InputStream {
 public:
  virtual ~InputStream() = default;

  // True when the stream can no longer deliver bytes.
  virtual bool fail() = 0;
  // Gives up the source. Default: nothing.
  virtual void close() {}
  // The byte at the position (0..255), advancing one; -1 at the end or on
  // failure, the position then unchanged.
  virtual int get() = 0;
  // Copies up to n bytes and advances by the count, which it returns; fewer
  // than n at the end. n of 0 or less delivers nothing.
  virtual int64_t read(void* buffer, int64_t n) = 0;
  // Passes over up to n bytes; returns how many.
  virtual int64_t skip(int64_t n) = 0;
};

class Ungettable {
 public:
  virtual ~Ungettable() = default;
  // Steps back one byte; false at the start.
  virtual bool unget() = 0;
};

class MovableInputStream : public InputStream, public Ungettable {
 public:
  virtual int64_t tell() = 0;
  // Moves by n (backwards when negative), clamped to 0..size; returns the
  // distance moved, with the sign of n.
  virtual int64_t move(int64_t n) = 0;
};

class InputStorage : public MovableInputStream {
 public:
  virtual int64_t size() = 0;
  // Position 0; true on success.
  virtual bool rewind() = 0;
  // Position size(); true on success.
  virtual bool seek_end() = 0;
  // Moves to pos, clamped to 0..size; returns the new position. Default:
  // rewind then move(pos); tell() when rewind fails.
  virtual int64_t seek(int64_t pos);
  // Moves to size + off, clamped to 0..size; returns the new position minus
  // the size. Default: seek_end then move(off).
  virtual int64_t seek_from_end(int64_t off);
  // True at the end or for an empty storage.
  virtual bool eof();

  // Default: move(n) for n above 0, else 0.
  int64_t skip(int64_t n) override;
  // Default: move(-1) == -1.
  bool unget() override;
};
