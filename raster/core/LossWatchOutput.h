// Output decorator that remembers whether a byte was ever refused: a put that
// fails or a write that takes fewer bytes than given. Writers whose encoders
// cannot pass such a failure on (bytes written byte by byte through a stream
// record) test it when they end.
#pragma once

#include <cstdint>

#include "raster/core/StreamDecorator.h"

class LossWatchOutput : public StreamDecorator<OutputStorage> {
 public:
  explicit LossWatchOutput(OutputStorage* wrapped) : StreamDecorator(wrapped) {}

  void watch(OutputStorage* wrapped) { wrapped_ = wrapped; }
  bool lost() const { return lost_; }

  int put(int byte) override {
    const int r = StreamDecorator::put(byte);
    if (r < 0) lost_ = true;
    return r;
  }
  int64_t write(const void* buffer, int64_t n) override {
    const int64_t r = StreamDecorator::write(buffer, n);
    if (n > 0 && r != n) lost_ = true;
    return r;
  }
  int64_t pad(int64_t n) override {
    const int64_t r = StreamDecorator::pad(n);
    if (n > 0 && r != n) lost_ = true;
    return r;
  }

 private:
  bool lost_ = false;
};
