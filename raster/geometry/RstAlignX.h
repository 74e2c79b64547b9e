// Sets images side by side, left to right: each output line is the lines of
// the inputs one after the other. Three line forms: packed 1-bit lines at any
// bit offset, 8-bit samples, and 1-bit run-length lines (runs moved right by
// the width joined so far, runs that touch across a seam merged).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "raster/core/RstCompose.h"
#include "raster/core/RstHeader.h"

class RstAlignX : public RstCompose {
 public:
  // Guard form over every listed node. An empty list or a null entry: -2. A
  // single node is returned as it is. The inputs must share height and format
  // (colour maps as in rst_join_matches): raw lines, or 1-bit 1-sample
  // run-length lines, with a total width whose line fits a link, else -3.
  // Raw inputs of other than 1 or 8 bits per sample: null without a report;
  // 1-bit raw inputs of several samples: -3.
  static RstRead* create(const std::vector<RstRead*>& list);

  void header(RstHeader& header) override;
  // Returns 0 when an input gives no line or a line of another size; the
  // output line is then incomplete.
  unsigned read(void* line) override;
  unsigned skip(unsigned n) override;
  void reset() override;
  unsigned line_bytes() override { return line_bytes_; }

 protected:
  enum class Form { kBits1, kBytes, kRunLength };

  RstAlignX(Form form, uint32_t total_width, unsigned line_bytes)
      : form_(form), total_width_(total_width), line_bytes_(line_bytes) {}
  ~RstAlignX() override = default;
  bool initiate() override;

 private:
  struct Part {
    uint32_t width;       // pixels
    uint32_t line_bytes;  // the input's line size
    uint32_t bytes;       // bytes its pixels take in a packed line
  };

  unsigned read_bits1(uint8_t* out);
  unsigned read_bytes(uint8_t* out);
  unsigned read_run_length(int32_t* out);

  Form form_;
  uint32_t total_width_;
  unsigned line_bytes_;
  std::vector<Part> parts_;
  std::unique_ptr<int32_t[]> scratch_;  // int32 for run lists; bytes otherwise
};
