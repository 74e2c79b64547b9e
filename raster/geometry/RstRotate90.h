// Rotation by 90, 180 or 270 degrees clockwise. `RstRotate90::create` is the
// one entry point: it normalises the angle and picks the rotator, the line
// rotators below for raw 1-bit, 8-bit grey, 24-bit and 32-bit images, the
// run-length rotator for 1-bit run-length lines, or the cache-blocked
// rotators when the caller sets the block flag.
//
// A line rotator keeps the whole input image: its initiate (run inside the
// create) reads every input line into one buffer of H x L bytes, sized in
// checked 64-bit arithmetic, and then ends the input chain; each read builds
// one output line from that buffer, so the rotator can be read again from its
// first line after reset.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

// The same direction in 0..359 degrees.
int32_t rst_normalize_angle(int32_t angle);

class RstRotate90 : public RstProcess {
 public:
  // The rotated node, the node itself for a turn of 0 (normalised), or null
  // after a report: -2 "RstRotate90::create()" for a null node or an angle
  // that is not a multiple of 90, -50 for a form no rotator takes.
  static RstRead* create(RstRead* node, int32_t angle, bool block);

  void header(RstHeader& header) override { header = header_; }
  // Passes over up to n lines, never beyond the last; nothing is read.
  unsigned skip(unsigned n) override;
  void reset() override { current_line_ = 0; }
  unsigned line_bytes() override;

  // Bytes of the buffers the rotator holds once initiated.
  uint64_t held_bytes() const { return held_bytes_; }

 protected:
  RstRotate90(RstRead* input, int32_t angle);
  ~RstRotate90() override;
  // Reads the whole input into the image buffer and ends the input chain.
  // -1 "RstRotate90::initiate()" when the buffer cannot be had, -3 when an
  // input line comes back short.
  bool initiate() override;

  // Output line bytes from the stored header, or false when they do not fit a
  // line.
  bool set_output_line_bytes();
  // Output line `current_line_` of a byte-per-sample image into `line` for
  // pixels of `bpp` bytes; the line bytes, or 0 past the end.
  unsigned read_bytes(void* line, unsigned bpp);

  std::unique_ptr<uint8_t[]> image_;  // every input line (a band for blocks)
  uint32_t current_line_ = 0;
  RstHeader header_;             // the output link once initiated
  uint32_t out_line_bytes_ = 0;  // 0 after a failed initiate
  uint32_t in_lines_ = 0;        // input height
  uint32_t in_line_bytes_ = 0;   // L
  uint32_t in_width_ = 0;        // W
  int32_t angle_;
  uint64_t held_bytes_ = 0;
};

// Raw 1 bit x 1 sample.
class RstRotate90_1 : public RstRotate90 {
 public:
  // Normalises the angle; a null node or an angle that is not a multiple of
  // 90: -2 "RstRotate90_1::create()"; 0 returns the node; an input other than
  // raw 1 bit x 1 sample: -3 with the same text.
  static RstRead* create(RstRead* node, int32_t angle);

 protected:
  using RstRotate90::RstRotate90;
};

class RstRotate90_1_90 : public RstRotate90_1 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  explicit RstRotate90_1_90(RstRead* input) : RstRotate90_1(input, 90) {}
};

class RstRotate90_1_180 : public RstRotate90_1 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  explicit RstRotate90_1_180(RstRead* input) : RstRotate90_1(input, 180) {}
};

class RstRotate90_1_270 : public RstRotate90_1 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override;

 protected:
  explicit RstRotate90_1_270(RstRead* input) : RstRotate90_1(input, 270) {}
};

// Raw 8 bits x 1 sample.
class RstRotate90_8 : public RstRotate90 {
 public:
  // As RstRotate90_1::create, with the text "RstRotate90_8::create()".
  static RstRead* create(RstRead* node, int32_t angle);

 protected:
  using RstRotate90::RstRotate90;
};

class RstRotate90_8_90 : public RstRotate90_8 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 1); }

 protected:
  explicit RstRotate90_8_90(RstRead* input) : RstRotate90_8(input, 90) {}
};

class RstRotate90_8_180 : public RstRotate90_8 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 1); }

 protected:
  explicit RstRotate90_8_180(RstRead* input) : RstRotate90_8(input, 180) {}
};

class RstRotate90_8_270 : public RstRotate90_8 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 1); }

 protected:
  explicit RstRotate90_8_270(RstRead* input) : RstRotate90_8(input, 270) {}
};

// Raw 8 bits x 3 samples.
class RstRotate90_24 : public RstRotate90 {
 public:
  // As RstRotate90_1::create, with the text "RstRotate90_24::create()".
  static RstRead* create(RstRead* node, int32_t angle);

 protected:
  using RstRotate90::RstRotate90;
};

class RstRotate90_24_90 : public RstRotate90_24 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 3); }

 protected:
  explicit RstRotate90_24_90(RstRead* input) : RstRotate90_24(input, 90) {}
};

class RstRotate90_24_180 : public RstRotate90_24 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 3); }

 protected:
  explicit RstRotate90_24_180(RstRead* input) : RstRotate90_24(input, 180) {}
};

class RstRotate90_24_270 : public RstRotate90_24 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 3); }

 protected:
  explicit RstRotate90_24_270(RstRead* input) : RstRotate90_24(input, 270) {}
};

// Raw 8 bits x 4 samples.
class RstRotate90_32 : public RstRotate90 {
 public:
  // As RstRotate90_1::create, with the text "RstRotate90_32::create()".
  static RstRead* create(RstRead* node, int32_t angle);

 protected:
  using RstRotate90::RstRotate90;
};

class RstRotate90_32_90 : public RstRotate90_32 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 4); }

 protected:
  explicit RstRotate90_32_90(RstRead* input) : RstRotate90_32(input, 90) {}
};

class RstRotate90_32_180 : public RstRotate90_32 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 4); }

 protected:
  explicit RstRotate90_32_180(RstRead* input) : RstRotate90_32(input, 180) {}
};

class RstRotate90_32_270 : public RstRotate90_32 {
 public:
  static RstRead* create(RstRead* node);
  unsigned read(void* line) override { return read_bytes(line, 4); }

 protected:
  explicit RstRotate90_32_270(RstRead* input) : RstRotate90_32(input, 270) {}
};
