// Keeps the pixels x to x + w - 1 of every line. `RstClipWidth` is the base
// of the column clips of raw lines; `RstClipWidthBS` copies whole bytes (1 bit
// at a byte boundary, or 8, 16, 24 or 32 bits per sample) and `RstClipWidthIS`
// shifts 1-bit lines that start inside a byte. Bits beyond w in the last
// output byte are 0. Run-length lines go to the run-length column clips.
// Each clip holds one input line.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstClipWidth : public RstProcess {
 public:
  // A null node or w of 0: -2 "RstClipWidth::create()". x of 0 with w of at
  // least the width returns the node itself. Under a guard: 1-bit run-length
  // lines go to RstClipWidthRLE::create; x at or beyond the width: -2; coded
  // input: -3; 1 bit with several samples, or a depth other than 1, 8, 16, 24
  // and 32: -50. w is cut to the width - x.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);

  void header(RstHeader& header) override;
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return out_bytes_; }

 protected:
  RstClipWidth(RstRead* input, uint32_t x, uint32_t w);
  ~RstClipWidth() override = default;
  // Allocates the line buffer; -1 "RstClipWidth::initiate()" when it cannot,
  // -3 with the same text when the input's line cannot hold the kept bytes.
  bool initiate() override;
  // Reads one input line into the buffer; false unless it is whole.
  bool read_input() { return link()->read(buffer_.get()) == in_bytes_; }
  const uint8_t* kept() const { return buffer_.get() + byte_offset_; }

  uint32_t w_;
  uint32_t byte_offset_;  // first input byte of the kept part
  uint32_t out_bytes_;
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t in_bytes_;
};

class RstClipWidthBS : public RstClipWidth {
 public:
  // As RstClipWidth::create with the text "RstClipWidthBS::create()"; -3 for
  // an input that is not raw with 8, 16, 24 or 32 bits per sample, or raw 1
  // bit x 1 sample with x mod 8 = 0.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);
  unsigned read(void* line) override;

 protected:
  RstClipWidthBS(RstRead* input, uint32_t x, uint32_t w);
  ~RstClipWidthBS() override = default;

 private:
  uint8_t tail_mask_;
};

class RstClipWidthIS : public RstClipWidth {
 public:
  // As RstClipWidth::create with the text "RstClipWidthIS::create()"; -3 for
  // an input that is not raw 1 bit x 1 sample with x mod 8 other than 0.
  static RstRead* create(RstRead* node, uint32_t x, uint32_t w);
  unsigned read(void* line) override;

 protected:
  RstClipWidthIS(RstRead* input, uint32_t x, uint32_t w);
  ~RstClipWidthIS() override = default;

 private:
  unsigned left_shift_;
  unsigned right_shift_;
  uint8_t tail_mask_;
};
