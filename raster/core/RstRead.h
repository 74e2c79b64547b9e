// Node that produces lines. Sources derive from it directly and have no input.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstRoot.h"

class RstRead : public RstRoot {
 public:
  // Line size used for links whose encode type is not 0 (coded data).
  static constexpr unsigned kCodedLineBytes = 1024;

  // Produces the next line into `line` (line_bytes() bytes of room) and
  // returns the bytes produced; 0 at the end of the image or on failure. For
  // coded links the count is that of this chunk.
  virtual unsigned read(void* line) = 0;
  // Passes over up to `n` lines; returns how many were passed. Default: reads
  // them into a scratch line allocated on first use.
  virtual unsigned skip(unsigned n);
  // Goes back to the first line.
  virtual void reset() = 0;
  // Buffer size a caller gives read(). Default: kCodedLineBytes when the
  // output link is coded, else (width x samples x bits + 7) / 8, or 0 when
  // that does not fit RstHeader::kMaxLineBytes.
  virtual unsigned line_bytes();

 protected:
  RstRead() = default;
  explicit RstRead(RstRoot* input) : RstRoot(input) {}
  ~RstRead() override = default;

 private:
  std::unique_ptr<uint8_t[]> skip_buffer_;
  unsigned skip_buffer_bytes_ = 0;
};
