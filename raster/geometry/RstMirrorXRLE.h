// Horizontal mirror of 1-bit run-length lines (encode type 15): the runs of
// each line in reverse order, each (first, last) turned into (W - 1 - last,
// W - 1 - first). The input's runs are read through the checked run-list
// reader, so a malformed list is mended (warning 4, once) and never makes
// the mirror write outside its line. A line is sized from the width, room
// for every run a line of that width can hold, not a fixed 1024 bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "raster/core/RstProcess.h"

class RstMirrorXRLE : public RstProcess {
 public:
  // -2 "RstMirrorXRLE::create()" for a null node; -3 with the same text
  // unless the input is 1 bit x 1 sample run-length lines.
  static RstRead* create(RstRead* node);

  void header(RstHeader& header) override { link()->header(header); }
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override { return n == 0 ? 0 : link()->skip(n); }
  void reset() override { link()->reset(); }
  // ((w + 1) / 2) x 8 + 8 bytes.
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  explicit RstMirrorXRLE(RstRead* input);
  ~RstMirrorXRLE() override = default;
  // Allocates the input line (-1 "RstMirrorXRLE::initiate()").
  bool initiate() override;

 private:
  std::unique_ptr<int32_t[]> in_line_;
  unsigned in_bytes_ = 0;
  uint32_t width_ = 0;
  uint32_t line_bytes_ = 0;
  bool warned_ = false;
};
