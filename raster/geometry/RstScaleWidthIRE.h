// Integer-ratio width enlargement of raw lines: every source pixel is
// repeated `factor` times. The 8-bit variants expand in place in the
// caller's line, from the last pixel back; the 1-bit variant turns every
// source byte into a copy of a precomputed table entry. Replication keeps
// every sample value, so a colour map passes.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/geometry/RstScaleWidth.h"

class RstScaleWidthIRE : public RstScaleWidth {
 public:
  // Null input or factor 0: -2 "RstScaleWidthIRE::create()"; factor 1: the
  // input; raw 1 bit x 1 sample goes to RstScaleWidthIRE1, raw 8 bits x 1,
  // 3 or 4 samples to RstScaleWidthIRE8, IRE24 or IRE32; every other form:
  // -3.
  static RstRead* create(RstRead* input, uint32_t factor);

  // The output line, or the input's line when that is larger: the input
  // writes into the caller's line.
  unsigned line_bytes() override {
    return output_line_bytes_ > input_line_bytes_ ? output_line_bytes_ : input_line_bytes_;
  }

 protected:
  RstScaleWidthIRE(RstRead* input, uint32_t factor);
  ~RstScaleWidthIRE() override = default;
  // Reads the input line into `line`; false unless it is a whole line.
  bool read_input(void* line) { return link()->read(line) == input_line_bytes_; }
  // Repeats every pixel of `n` bytes in place.
  unsigned expand(void* line, uint32_t n);

  uint32_t factor_;
};

// The per-depth creates, in this order: null input or factor 0: -2 with the
// class's own text; factor 1: the input; another form than the class takes:
// -3; a target width beyond 32 bits or a line beyond the line limit: -2;
// then the new node.
class RstScaleWidthIRE1 : public RstScaleWidthIRE {
 public:
  // Factors up to this one use a table of 256 x factor bytes; larger ones
  // fill the bit ranges of the set pixels.
  static constexpr uint32_t kMaxTableFactor = 64;

  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override;

 protected:
  using RstScaleWidthIRE::RstScaleWidthIRE;
  // Builds the table (or, above kMaxTableFactor, a copy line for the
  // source): -1 "RstScaleWidthIRE1::initiate()" when it cannot be had.
  bool initiate() override;

 private:
  std::unique_ptr<uint8_t[]> table_;
  std::unique_ptr<uint8_t[]> copy_;
  uint32_t row_bytes_ = 0;  // bytes of one source row
};

class RstScaleWidthIRE8 : public RstScaleWidthIRE {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return expand(line, 1); }

 protected:
  using RstScaleWidthIRE::RstScaleWidthIRE;
};

class RstScaleWidthIRE24 : public RstScaleWidthIRE {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return expand(line, 3); }

 protected:
  using RstScaleWidthIRE::RstScaleWidthIRE;
};

class RstScaleWidthIRE32 : public RstScaleWidthIRE {
 public:
  static RstRead* create(RstRead* input, uint32_t factor);
  unsigned read(void* line) override { return expand(line, 4); }

 protected:
  using RstScaleWidthIRE::RstScaleWidthIRE;
};
