// Horizontal mirror: reverses the order of the pixels in every line (left
// becomes right); the line order and the size stay. It works line by line in
// the caller's buffer and holds no image. `RstMirrorX::create` picks the
// variant from the input: raw 1-bit lines (bits), raw 8-bit lines of 1, 3, 4
// or any other number of samples (whole pixels), and 1-bit run-length lines
// (RstMirrorXRLE).
#pragma once

#include <cstdint>

#include "raster/core/RstProcess.h"

class RstMirrorX : public RstProcess {
 public:
  // A null node: -2 "RstMirrorX::create()"; a form no variant takes (other
  // depths, 1-bit raw with several samples, coded or N-bit run-length lines):
  // -50 with the same text.
  static RstRead* create(RstRead* node);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }
  void reset() override { link()->reset(); }
  // The line bytes, or the input's own line size when that is larger (the
  // input writes into the caller's buffer).
  unsigned line_bytes() override { return line_bytes_ > input_bytes_ ? line_bytes_ : input_bytes_; }

 protected:
  explicit RstMirrorX(RstRead* input);
  ~RstMirrorX() override = default;
  // Reads the next input line into `line`; false when it is not a full line.
  bool read_input(void* line);

  uint32_t line_bytes_ = 0;
  uint32_t width_ = 0;
  unsigned input_bytes_ = 0;  // the input's own line size
};

// 1 bit x 1 sample: bytes exchanged and bit-reversed, then shifted left when
// the width is not a multiple of 8; the tail bits of the last byte are 0.
class RstMirrorX1 : public RstMirrorX {
 public:
  // -2 / -3 "RstMirrorX1::create()" for a null node / another input.
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  using RstMirrorX::RstMirrorX;
};

// 8 bits x 1 sample.
class RstMirrorX8 : public RstMirrorX {
 public:
  // -2 / -3 "RstMirrorX8::create()".
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  using RstMirrorX::RstMirrorX;
};

// 8 bits x 3 samples; each pixel keeps its byte order.
class RstMirrorX24 : public RstMirrorX {
 public:
  // -2 / -3 "RstMirrorX24::create()".
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  using RstMirrorX::RstMirrorX;
};

// 8 bits x 4 samples.
class RstMirrorX32 : public RstMirrorX {
 public:
  // -2 / -3 "RstMirrorX32::create()".
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  using RstMirrorX::RstMirrorX;
};

// 8 bits, any number of samples: pixels of `samples` bytes.
class RstMirrorXany : public RstMirrorX {
 public:
  // -2 / -3 "RstMirrorXany::create()".
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  explicit RstMirrorXany(RstRead* input);

 private:
  uint32_t pixel_bytes_;
};
