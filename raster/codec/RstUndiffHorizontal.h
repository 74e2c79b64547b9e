// Reader decorators that undo TIFF horizontal differencing (Predictor 2) line
// by line, in place, behind a decoder of raw lines. header, skip, reset and
// line_bytes are the input's.
#pragma once

#include <cstdint>

#include "raster/core/RstProcess.h"

class RstUndiffHorizontal : public RstProcess {
 public:
  // The node for the input's layout: 1 bit x 1 sample, or 8 bits x 1, 3 or 4
  // samples. A null input reports -2, any other layout -3,
  // "RstUndiffHorizontal::create()".
  static RstRead* create(RstRead* input);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return link()->line_bytes(); }
  // One line with the differences undone; 0 when the input's line is short
  // or missing (the image ends there).
  unsigned read(void* line) override;

 protected:
  explicit RstUndiffHorizontal(RstRead* input);
  ~RstUndiffHorizontal() override;
  bool initiate() override;

  // Undoes the differences of one full line of line_bytes_ bytes.
  virtual void undo(unsigned char* line) = 0;

  unsigned line_bytes_ = 0;
  uint32_t width_ = 0;
};

class RstUndiffHorizontal1x1 : public RstUndiffHorizontal {
 public:
  // -2 for a null input, -3 unless 1 bit x 1 sample, "RstUndiffHorizontal1x1::create()".
  static RstRead* create(RstRead* input);

 protected:
  using RstUndiffHorizontal::RstUndiffHorizontal;
  void undo(unsigned char* line) override;
};

template <int N>
class RstUndiffHorizontal8xN : public RstUndiffHorizontal {
 public:
  // -2 for a null input, -3 unless 8 bits x N samples, "RstUndiffHorizontal8xN::create()".
  static RstRead* create(RstRead* input);

 protected:
  using RstUndiffHorizontal::RstUndiffHorizontal;
  void undo(unsigned char* line) override;
};

extern template class RstUndiffHorizontal8xN<1>;
extern template class RstUndiffHorizontal8xN<3>;
extern template class RstUndiffHorizontal8xN<4>;
