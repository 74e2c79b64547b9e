// The view through which a TIFF writer reads one strip at a time of its
// input: a part of so many lines (raw or run-length lines) or so many bytes
// (coded data), moved on to the next part before each strip. The writer is
// the view's first output; the sink chain of the strip being written is
// built on the view as its second.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstTIFFStripView : public RstProcess {
 public:
  // Moves to the next part of `size` lines or bytes; false when the input
  // has nothing left for it.
  virtual bool next_part(uint32_t size) = 0;
  // Marks the view as left by its writer.
  void set_finished() { finished_ = true; }
  bool finished() const { return finished_; }
  uint32_t part_size() const { return part_size_; }
  uint32_t part_left() const { return part_left_; }

  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  RstTIFFStripView(RstRead* input, uint32_t part_size)
      : RstProcess(input), part_size_(part_size), part_left_(part_size) {}
  ~RstTIFFStripView() override = default;

  bool finished_ = false;
  uint32_t part_size_;
  uint32_t part_left_;
};

// Raw or run-length lines: a part is a number of lines, and the header shows
// the part's height.
class RstTIFFStripViewRaw : public RstTIFFStripView {
 public:
  // Null input or 0 lines: -2 "RstTIFFStripViewRaw::create()". A count above
  // the input's height shows the whole input.
  static RstTIFFStripViewRaw* create(RstRead* input, uint32_t lines);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  // False when every line of the input has been shown.
  bool next_part(uint32_t lines) override;

 protected:
  RstTIFFStripViewRaw(RstRead* input, uint32_t lines, uint32_t input_lines);
  ~RstTIFFStripViewRaw() override = default;

 private:
  uint32_t input_lines_left_;
};

// Coded data: a part is a number of bytes; each read hands out at most one
// input block and never crosses the end of the part.
class RstTIFFStripViewCode : public RstTIFFStripView {
 public:
  // Null input: -2 "RstTIFFStripViewCode::create()". 0 bytes is allowed.
  static RstTIFFStripViewCode* create(RstRead* input, uint32_t bytes);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  // Coded data cannot be skipped: 0.
  unsigned skip(unsigned n) override;
  void reset() override;
  bool next_part(uint32_t bytes) override;

 protected:
  explicit RstTIFFStripViewCode(RstRead* input, uint32_t bytes);
  ~RstTIFFStripViewCode() override = default;
  // -1 "RstTIFFStripViewCode::initiate()" when the block buffer cannot be had.
  bool initiate() override;

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t capacity_ = 0;
  uint32_t filled_ = 0;
  uint32_t position_ = 0;
};
