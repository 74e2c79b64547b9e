// Base of every width scaler: a node that turns each input line into one line
// of the target width, so skip and reset go straight to the input. A negative
// requested width asks for the horizontally mirrored result; the width the
// node reports is its absolute value.
#pragma once

#include <cstdint>

#include "raster/core/RstProcess.h"

class RstScaleWidth : public RstProcess {
 public:
  // The input's header with the width replaced by the target width.
  void header(RstHeader& header) override;
  // One output line per input line: the input skips and reports.
  unsigned skip(unsigned n) override { return link()->skip(n); }
  void reset() override { link()->reset(); }
  unsigned line_bytes() override { return output_line_bytes_; }

 protected:
  // Records the source width, |width|, the input's line bytes and the output
  // line bytes (|width| x samples x bits + 7) / 8. The create has checked
  // that |width| is a size the scalers take and that the line fits.
  RstScaleWidth(RstRead* input, int64_t width);
  ~RstScaleWidth() override = default;

  uint32_t source_width_ = 0;
  uint32_t target_width_ = 0;
  uint32_t input_line_bytes_ = 0;
  uint32_t output_line_bytes_ = 0;
};
