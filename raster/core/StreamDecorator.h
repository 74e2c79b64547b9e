// Forwarding decorators: a stream object that wraps another stream of the same
// interface and passes every operation through. Decorators never own or close
// the stream they wrap. Input decorators: fail() is true when nothing is
// wrapped, close() lets go of the wrapped stream without closing it. The
// output decorator forwards fail() and its close() does nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/InputStorage.h"
#include "raster/core/OutputStorage.h"

// Holds the pointer under its own interface type, so that each decorator below can call the
// methods of T without a cast. The pointer is raw: the wrapped stream must live for as long as
// calls are passed on to it.
template <class T>
class Linkage {
 public:
  explicit Linkage(T* wrapped) : wrapped_(wrapped) {}
  T* wrapped() const { return wrapped_; }

 protected:
  T* wrapped_;
};

// Declared but not defined, so naming a T without a specialization below as an object type fails
// to compile instead of giving a decorator that forwards nothing.
template <class T>
class StreamDecorator;

// Every method tests the pointer first, so a decorator over null, or one already closed, behaves
// like a stream at its end: get() gives -1, read() and skip() give 0.
template <>
class StreamDecorator<InputStream> : public InputStream, public Linkage<InputStream> {
 public:
  explicit StreamDecorator(InputStream* wrapped) : Linkage(wrapped) {}
  bool fail() override { return !wrapped_; }
  // Clearing the pointer is what turns fail() true and stops all later forwarding; a second
  // close() changes nothing.
  void close() override { wrapped_ = nullptr; }
  int get() override { return wrapped_ ? wrapped_->get() : -1; }
  int64_t read(void* buffer, int64_t n) override {
    return wrapped_ ? wrapped_->read(buffer, n) : 0;
  }
  int64_t skip(int64_t n) override { return wrapped_ ? wrapped_->skip(n) : 0; }
};

// Stands beside the InputStream form instead of deriving from it, so wrapped() gives an
// InputStorage. With nothing wrapped, tell() and size() answer 0, which looks the same as an empty
// storage; fail() tells the two apart.
template <>
class StreamDecorator<InputStorage> : public InputStorage, public Linkage<InputStorage> {
 public:
  explicit StreamDecorator(InputStorage* wrapped) : Linkage(wrapped) {}
  bool fail() override { return !wrapped_; }
  void close() override { wrapped_ = nullptr; }
  int get() override { return wrapped_ ? wrapped_->get() : -1; }
  int64_t read(void* buffer, int64_t n) override {
    return wrapped_ ? wrapped_->read(buffer, n) : 0;
  }
  int64_t skip(int64_t n) override { return wrapped_ ? wrapped_->skip(n) : 0; }
  bool unget() override { return wrapped_ && wrapped_->unget(); }
  int64_t tell() override { return wrapped_ ? wrapped_->tell() : 0; }
  int64_t move(int64_t n) override { return wrapped_ ? wrapped_->move(n) : 0; }
  int64_t size() override { return wrapped_ ? wrapped_->size() : 0; }
  bool rewind() override { return wrapped_ && wrapped_->rewind(); }
  bool seek_end() override { return wrapped_ && wrapped_->seek_end(); }
  int64_t seek(int64_t pos) override { return wrapped_ ? wrapped_->seek(pos) : 0; }
  int64_t seek_from_end(int64_t off) override {
    return wrapped_ ? wrapped_->seek_from_end(off) : 0;
  }
  // True when nothing is wrapped, so a loop that reads until eof() ends.
  bool eof() override { return !wrapped_ || wrapped_->eof(); }
};

// The pointer is not cleared here, so writes made after close() still reach the wrapped storage.
template <>
class StreamDecorator<OutputStorage> : public OutputStorage, public Linkage<OutputStorage> {
 public:
  explicit StreamDecorator(OutputStorage* wrapped) : Linkage(wrapped) {}
  bool fail() override { return !wrapped_ || wrapped_->fail(); }
  void close() override {}
  int put(int byte) override { return wrapped_ ? wrapped_->put(byte) : -1; }
  int64_t write(const void* buffer, int64_t n) override {
    return wrapped_ ? wrapped_->write(buffer, n) : 0;
  }
  int64_t pad(int64_t n) override { return wrapped_ ? wrapped_->pad(n) : 0; }
  bool unput() override { return wrapped_ && wrapped_->unput(); }
  int64_t tell() override { return wrapped_ ? wrapped_->tell() : 0; }
  int64_t size() override { return wrapped_ ? wrapped_->size() : 0; }
  bool rewind() override { return wrapped_ && wrapped_->rewind(); }
  bool seek_end() override { return wrapped_ && wrapped_->seek_end(); }
  int64_t move(int64_t n) override { return wrapped_ ? wrapped_->move(n) : 0; }
  int64_t seek(int64_t pos) override { return wrapped_ ? wrapped_->seek(pos) : 0; }
  int64_t seek_from_end(int64_t off) override {
    return wrapped_ ? wrapped_->seek_from_end(off) : 0;
  }
  // The caller owns the storage returned. Null means that nothing is wrapped or that the wrapped
  // storage gave none.
  std::unique_ptr<InputStorage> to_input() override {
    return wrapped_ ? wrapped_->to_input() : nullptr;
  }
};
