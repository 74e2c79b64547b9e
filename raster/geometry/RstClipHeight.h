// Keeps the lines y to y + h - 1 of an image. Lines before y are passed with
// the input's own skip on first use, and reading stops after h lines without
// reading the rest of the input. Holds no line.
#pragma once

#include <cstdint>

#include "raster/core/RstHeader.h"
#include "raster/core/RstProcess.h"

class RstClipHeight : public RstProcess {
 public:
  // A null node or h of 0: -2 "RstClipHeight::create()". y of 0 with h of at
  // least the height returns the node itself. Under a guard: y at or beyond
  // the height: -2; an encode type other than raw (0) or run-length lines (15,
  // 16): -3. h is cut to the height - y.
  static RstRead* create(RstRead* node, uint32_t y, uint32_t h);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  // The input's reset; the next use skips y lines again.
  void reset() override;
  unsigned line_bytes() override { return link()->line_bytes(); }

 protected:
  RstClipHeight(RstRead* input, uint32_t y, uint32_t h);
  ~RstClipHeight() override = default;

 private:
  // Moves the input to line y on first use; false when it has fewer lines.
  void start();

  uint32_t y_;
  uint32_t h_;
  uint32_t current_ = 0;
  bool started_ = false;
};

// The height clip for 1-bit run-length lines (1 bit x 1 sample, encode type
// 15); -2 for a null node, -3 for another input, "RstClipHeightRLE::create()".
struct RstClipHeightRLE {
  static RstRead* create(RstRead* node, uint32_t y, uint32_t h);
};

// The height clip for N-bit run-length lines (encode type 16); -2 for a null
// node, -3 for another input, "RstClipHeightRLEN::create()".
struct RstClipHeightRLEN {
  static RstRead* create(RstRead* node, uint32_t y, uint32_t h);
};
