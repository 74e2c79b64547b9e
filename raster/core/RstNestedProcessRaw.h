// Line view: shows the input's lines a part at a time. Its header's height is
// the size of the current part; reading stops at the end of the part until
// next_part moves the view on.
#pragma once

#include <cstdint>

#include "raster/core/RstNestedProcess.h"

class RstNestedProcessRaw : public RstNestedProcess {
 public:
  // Guard form. A null input or a count of 0: -2, null. A count larger than
  // the input's height is lowered to it.
  static RstNestedProcessRaw* create(RstRead* input, uint32_t lines);

  void header(RstHeader& header) override;
  unsigned read(void* line) override;
  // Passes lines within the current part only.
  unsigned skip(unsigned n) override;
  // Restores the current part and resets the input.
  void reset() override;
  // The next part: `lines` lines, or fewer at the end of the input. False
  // when every input line has been shown, or for a part of 0 lines.
  bool next_part(uint32_t lines) override;

  uint32_t input_lines_left() const { return input_lines_left_; }

 protected:
  RstNestedProcessRaw(RstRead* input, uint32_t part_size, uint32_t input_lines)
      : RstNestedProcess(input, part_size), input_lines_left_(input_lines) {}
  ~RstNestedProcessRaw() override = default;

 private:
  uint32_t input_lines_left_;
};
