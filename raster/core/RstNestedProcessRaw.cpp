/*
 * Serves an input's lines in parts, keeping one count for the current part and one for the whole
 * input. Both go down as lines are read or skipped, and next_part() opens a new part from what the
 * input has left.
 */
#include "raster/core/RstNestedProcessRaw.h"

#include <algorithm>
#include <new>

#include "raster/core/RstCreateEnd.h"

RstNestedProcessRaw* RstNestedProcessRaw::create(RstRead* input, uint32_t lines) {
  RstCreateGuard guard(input);
  if (!input || lines == 0) {
    rst_report(RST_STATUS_BAD_ARGUMENT, "RstNestedProcessRaw::create()");
    return nullptr;
  }
  const uint32_t height = RstHeader(*input).height;
  return rst_create_end(
      new (std::nothrow) RstNestedProcessRaw(input, std::min(lines, height), height), guard);
}

void RstNestedProcessRaw::header(RstHeader& header) {
  link()->header(header);
  header.height = part_size_;
}

unsigned RstNestedProcessRaw::read(void* line) {
  if (part_left_ == 0) return 0;
  --part_left_;
  // Tested first, so the unsigned count cannot wrap below 0.
  if (input_lines_left_ > 0) --input_lines_left_;
  return link()->read(line);
}

unsigned RstNestedProcessRaw::skip(unsigned n) {
  const unsigned wanted = std::min<unsigned>(n, part_left_);
  if (wanted == 0) return 0;
  // The counts follow what the input really passed.
  const unsigned passed = std::min(link()->skip(wanted), wanted);
  // Cannot wrap, since passed is at most wanted and wanted at most part_left_.
  part_left_ -= passed;
  input_lines_left_ -= std::min(passed, input_lines_left_);
  return passed;
}

void RstNestedProcessRaw::reset() {
  input_lines_left_ += part_size_ - part_left_;
  part_left_ = part_size_;
  link()->reset();
}

bool RstNestedProcessRaw::next_part(uint32_t lines) {
  if (input_lines_left_ == 0 || lines == 0) return false;
  // With 25 input lines read in parts of 10, the sizes are 10, 10 and 5, then the call returns
  // false. Lines of a part left unread still count as input lines and fall into the next part.
  part_size_ = part_left_ = std::min(lines, input_lines_left_);
  return true;
}
