// Stacks images top to bottom: the lines of the first input, then those of
// the second, and so on. The caller's line goes straight to the input being
// read; nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstHeader.h"

class RstAlignY : public RstCompose {
 public:
  // Guard form over every listed node. An empty list or a null entry: -2. A
  // single node is returned as it is. The inputs must be raw or 1-bit
  // run-length lines of one width and format (colour maps as in
  // rst_join_matches), with a total height that fits 32 bits, else -3.
  static RstRead* create(const std::vector<RstRead*>& list);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  RstAlignY(uint32_t total_height, unsigned line_bytes)
      : total_height_(total_height), line_bytes_(line_bytes) {}
  ~RstAlignY() override = default;

 private:
  uint32_t total_height_;
  unsigned line_bytes_;
  size_t current_ = 0;
};
