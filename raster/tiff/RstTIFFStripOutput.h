// The storage a TIFF writer hands to the sink of each strip: it passes every
// operation through and notes any write, put or pad that the storage took
// short, so that a strip whose bytes did not all arrive (a failed final flush
// included) fails its page.
#pragma once

#include <cstdint>

#include "raster/core/StreamDecorator.h"

class RstTIFFStripOutput : public StreamDecorator<OutputStorage> {
 public:
  explicit RstTIFFStripOutput(OutputStorage* wrapped) : StreamDecorator<OutputStorage>(wrapped) {}

  int put(int byte) override {
    const int r = StreamDecorator<OutputStorage>::put(byte);
    if (r < 0) lost_ = true;
    return r;
  }
  int64_t write(const void* buffer, int64_t n) override {
    const int64_t w = StreamDecorator<OutputStorage>::write(buffer, n);
    if (w != n) lost_ = true;
    return w;
  }
  int64_t pad(int64_t n) override {
    const int64_t w = StreamDecorator<OutputStorage>::pad(n);
    if (n > 0 && w != n) lost_ = true;
    return w;
  }

  // True when bytes were lost since the last clear.
  bool lost() const { return lost_; }
  void clear() { lost_ = false; }

 private:
  bool lost_ = false;
};
